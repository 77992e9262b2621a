// Every command and option of the tool, each once: the parser, --help, the usage lines, the
// man page and the bash completion are made from these entries. A new command is an entry
// here, its function (commands/commands.hpp) and its writer.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <type_traits>

#include "cli/command_line.hpp"
#include "cli/commands/commands.hpp"
#include "cli/generate.hpp"
#include "cli/parse_state.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

// A numeric option: a decimal integer from `least` to `most`, or a usage error that says the
// range. CLI11 alone took "-1" for a size as its largest value, and "" as 0.
template <typename Number>
CLI::Option* AddNumber(CLI::App& command, const OptionEntry& entry, Number& target, long long least,
                       long long most) {
  // The text is parsed as a long long and then cast to Number, so the target has to be an integer
  // type: a floating-point target would suggest that fractions are accepted, while the parse below
  // stops at the first character that is not a digit.
  static_assert(std::is_integral_v<Number>);
  // The last of the entry's names, such as --jobs from "-j,--jobs", is worked out now and copied
  // into the callback, so that an error names the option in one form whichever spelling the user
  // typed.
  std::string longName = LongName(entry);
  // CLI11 runs this callback during the parse, after this function has returned. The bounds and
  // the name are therefore captured by value, while target is captured by reference, so the object
  // it belongs to has to outlive the parse.
  CLI::callback_t take = [&target, least, most, longName](const CLI::results_t& results) {
    // The option takes one value, and back() relies on CLI11 calling the callback with at least
    // one result.
    const std::string& text = results.back();
    long long value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks, takes no plus sign and ignores the locale, so " 5" and "+5" are
    // errors. It stops quietly at the first character it cannot use: "12x" gives 12 with stop at
    // the x, and "0x10" gives 0 with stop at the x, which is why stop is compared with end below.
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // Each test catches something that the others let through. On overflow from_chars leaves value
    // at 0, which would pass as a valid number wherever least is 0, so error has to be looked at
    // as well as the range. A partly read text such as "1e3" yields 1 without an error and is
    // caught by stop != end.
    if (text.empty() || error != std::errc() || stop != end || value < least || value > most) {
      // Throwing ValidationError makes a bad number an ordinary CLI11 parse error, reported like
      // the library's own. For "0" given to --jobs the message reads: takes a whole number from 1
      // to 65536, not '0'. The user's text goes through VisibleText before it is put into the
      // message.
      throw CLI::ValidationError(longName, "takes a whole number from " + std::to_string(least) +
                                               " to " + std::to_string(most) + ", not '" +
                                               VisibleText(text) + "'");
    }
    // The cast keeps the value only if both bounds fit in Number, so a caller has to choose least
    // and most to suit its target's type. The target is written after all the tests, so a rejected
    // text leaves it as it was.
    target = static_cast<Number>(value);
    // CLI11 takes false from a callback as a failed conversion and raises its own error, without
    // the range; failures here have already thrown.
    return true;
  };
  // type_name takes a string, so a numeric entry needs a Value that is not null. The option is
  // returned so that a caller can go on configuring it, as AddMaxPerCheck does with default_str.
  return command.add_option(entry.Names, take, entry.Help)->type_name(entry.Value);
}

// The entry being added, found by the address of its Add: each Add below is its entry's own.
const OptionEntry& EntryOf(void (*add)(CLI::App&, const Command&, ParseState&)) {
  // The function's address is the key because names do not identify an entry: "-j,--jobs" and
  // "-o,--output" each stand in the table twice, for different commands and with different help.
  const std::vector<OptionEntry>& all = OptionEntries();
  // The result is dereferenced without a test for the end, so the function passed must stand in
  // the Add field of some entry. If two entries shared one function, the first would be found for
  // both and the second would get the wrong help text; that is why entries with equal names still
  // have an Add function each. Entries with a null Add match no function.
  return *std::find_if(all.begin(), all.end(),
                       [add](const OptionEntry& e) { return e.Add == add; });
}

// The function is a template argument rather than a parameter, so each Add function gets its own
// instance and with it its own static reference. The template has to be given the function it is
// called from: a copied body that still names another function would take over that option's names
// and help.
template <void (*Add)(CLI::App&, const Command&, ParseState&)>
const OptionEntry& Self() {
  // The table is searched on the first call for this Add and the result is kept. The reference
  // stays good because the table is a constant static vector whose elements never move. The search
  // cannot run into a half-built table, since building the table takes the addresses of the Add
  // functions without calling them.
  static const OptionEntry& entry = EntryOf(Add);
  return entry;
}

// For options without a value: the target becomes true when the flag is given and keeps its
// initial value otherwise. The entry's Value is not read, so it may be null, as it is for the
// flags in the table.
CLI::Option* AddFlag(CLI::App& command, const OptionEntry& entry, bool& target) {
  return command.add_flag(entry.Names, target, entry.Help);
}

// For options that store one text as it was typed; nothing about the text is checked here. Value
// must not be null, because it is shown in the help as the placeholder. Returning the option lets
// AddFolder and AddPageFile add required().
CLI::Option* AddText(CLI::App& command, const OptionEntry& entry, std::string& target) {
  return command.add_option(entry.Names, target, entry.Help)->type_name(entry.Value);
}

// The commands that accept several maps, shared by the entries of --jobs, --files-from and --null;
// a new command of that kind has to be named here to get those three options. extract stays out
// because it has a --jobs entry of its own, and two entries with the same names must not apply to
// one command.
const char* const kReadMany[] = {"info", "tags", "dump", "layout", "check", "diff"};

// These declarations come before the table because the two depend on each other: the table needs
// the functions' addresses, and the functions' bodies look themselves up in the table through
// Self. The definitions follow in a second unnamed namespace, which is the same namespace within
// one source file. A new option needs its declaration here as well as its entry and its
// definition.
void AddMaps(CLI::App& command, const Command&, ParseState& state);
void AddFormat(CLI::App& command, const Command& given, ParseState& state);
void AddJobs(CLI::App& command, const Command&, ParseState& state);
void AddFilesFrom(CLI::App& command, const Command&, ParseState& state);
void AddNull(CLI::App& command, const Command&, ParseState& state);
void AddStrict(CLI::App& command, const Command&, ParseState& state);
void AddSelect(CLI::App& command, const Command&, ParseState& state);
void AddIgnore(CLI::App& command, const Command&, ParseState& state);
void AddMaxPerCheck(CLI::App& command, const Command&, ParseState& state);
void AddQuiet(CLI::App& command, const Command&, ParseState& state);
void AddFolder(CLI::App& command, const Command&, ParseState& state);
void AddForce(CLI::App& command, const Command&, ParseState& state);
// Stores into the same Jobs field as AddJobs, but has to be a separate function so that Self finds
// the extract entry with its own help text.
void AddPlacingJobs(CLI::App& command, const Command&, ParseState& state);
void AddTagNumber(CLI::App& command, const Command&, ParseState& state);
// Shares its option names with AddFolder; the two are kept apart because one belongs to extract
// and the other to report.
void AddPageFile(CLI::App& command, const Command&, ParseState& state);
void AddClass(CLI::App& command, const Command&, ParseState& state);
void AddName(CLI::App& command, const Command&, ParseState& state);
void AddIdentifier(CLI::App& command, const Command&, ParseState& state);
void AddHash(CLI::App& command, const Command&, ParseState& state);
// The first parameter is the tool's own parser rather than a command's, as the entry for
// --generate names no command.
void AddGenerate(CLI::App& tool, const Command&, ParseState& state);
void AddData(CLI::App& command, const Command&, ParseState& state);
void AddStat(CLI::App& command, const Command&, ParseState& state);
void AddDiffFilter(CLI::App& command, const Command&, ParseState& state);
void AddIgnoreField(CLI::App& command, const Command&, ParseState& state);
void AddKey(CLI::App& command, const Command&, ParseState& state);
void AddShowMoved(CLI::App& command, const Command&, ParseState& state);
void AddFailOn(CLI::App& command, const Command&, ParseState& state);
void AddChain(CLI::App& command, const Command&, ParseState& state);
void AddAgainst(CLI::App& command, const Command&, ParseState& state);

}  // namespace

// The table is a static inside the function, built on the first call, so code that runs during
// static initialization elsewhere can call this without depending on the order of source files.
// Later calls return the same vector, which is what lets CommandNamed hand out pointers into it.
const std::vector<Command>& Commands() {
  // Each entry gives the name, a one-line summary, the usage after the name, the man page text,
  // the formats and limits, and the function to run; diff adds a validating function at the end.
  // The first format is the one AddFormat shows as the default, so the list must not be empty. The
  // man texts are raw strings, so that roff escapes such as \- need no doubling; a closing
  // parenthesis directly followed by a double quote would end such a text early. info, tags and
  // dump run the same function and differ in their pair of booleans.
  static const std::vector<Command> commands = {
      {"info",
       "Header fields, index header fields, primary and secondary magic, tag count",
       "[OPTIONS] MAP... [--files-from LIST [--null]]",
       R"(The header's seventeen fields, the index header's six, the primary and secondary magic and
the tag count.)",
       {"text", "json"},
       1,
       0,
       {true, false},
       [](const Options& options) { return ShowMaps(options, /*standard output=*/1); }},
      {"tags",
       "The tag table, one row per tag",
       "[OPTIONS] MAP... [--files-from LIST [--null]]",
       R"(The tag table, one row per tag: its number in the whole table, class, identifier, offset,
file offset, size and name.
The filters below choose the rows.)",
       {"text", "json", "csv"},
       1,
       0,
       {false, true},
       [](const Options& options) { return ShowMaps(options, /*standard output=*/1); }},
      {"dump",
       "The summary of info and the tag table of tags",
       "[OPTIONS] MAP... [--files-from LIST [--null]]",
       R"(Both: the summary of
.B info
and the tag table of
.BR tags .)",
       {"text", "json"},
       1,
       0,
       {true, true},
       [](const Options& options) { return ShowMaps(options, /*standard output=*/1); }},
      {"extract",
       "Write tags' data out as files under a folder (JSON: one line per file written)",
       "MAP -o DIR [--force] [OPTIONS]",
       R"(Writes the data of the tags the filters select
.RI ( Size
bytes at the tag's
.IR FileOffset )
as files under the folder
.BR \-o ,
made with its missing parents when there is none; see
.B EXTRACTING
below.)",
       {"text", "json"},
       1,
       1,
       {false, true},
       Extract},
      {"layout",
       "Where each region of the file lies (header, index header, tag table, names, meta, each "
       "tag's data), the gaps and the overlaps",
       "[OPTIONS] MAP... [--files-from LIST [--null]]",
       R"(Where each region of the file lies, as the reader consumes it: the
.B header
(724 bytes at 0), the
.B index-header
(28 bytes at IndexOffset), the
.B tag-table
(from TagsOffset to the end of the last entry), the
.B names
(from FileTableOffset to just past the last name's NUL), the
.B meta
region (MetaSize bytes from IndexOffset + MetaStart) and each tag's data; then the gaps (bytes
no region covers) and the overlaps (two of header, index-header, tag-table and names that
share bytes, and every pair of tags whose data do: the first 100 listed, the rest counted,
JSON OverlapsOmitted).
.B \-\-format svg
draws it, on a piecewise scale that keeps small regions visible beside large ones.
Exit status 0 for every map that could be read, however inconsistent.)",
       {"text", "json", "svg"},
       1,
       0,
       {false, false},
       ShowLayouts},
      {"check",
       "Whether the map is consistent: every finding, with a check name, a severity and an offset",
       "[OPTIONS] MAP... [--files-from LIST [--null]]",
       R"(Whether each map is consistent: every finding, each with a check name, a severity, an offset
and a line in plain words, then a count of errors and warnings per map.
Errors (the map cannot be right):
.B past-end
(a region runs past the end of the file),
.B cut
(the file is shorter than FileSize),
.B names-past-table
(the names run past FileTableOffset + FileTableSize),
.B bad-file-size
(FileSize is less than the header's own 724 bytes),
.B regions-overlap
(two of header, index-header, tag-table and names share bytes),
.B tag-over-structure
(a tag's data shares bytes with the header, the index header, the tag table or the names),
.B negative-size
(a tag's Size, or MetaSize, is negative).
Warnings (likely wrong, though a map could mean it):
.B longer
(the file is longer than FileSize),
.B count-mismatch
(FileCount differs from MetaCount),
.B outside-meta
(a tag's data lies outside the meta region),
.B data-overlap
(two tags' data share bytes; every pair),
.B duplicate-id
(two tags have one identifier),
.B duplicate-name
(two tags have the same class and the same name bytes),
.B bad-text
(a class code or name holds ill-formed UTF-8 or a control character).
JSON is one line per finding, with FilePath, Check, Severity, Offset, Message and Tags (the
numbers of the tags it concerns), then one per map with FilePath, Errors and Warnings.
A map that cannot be read is a finding too: check
.BR unreadable ,
an error at the failure's offset (or null).
With more than one map a last line totals them:
.IR N " maps: " E " with errors, " W " with warnings only, " U " unreadable"
(JSON: Maps, WithErrors, WithWarningsOnly, Unreadable).)",
       {"text", "json"},
       1,
       0,
       {false, false},
       CheckMaps},
      {"report",
       "One HTML page to explore the map in a browser: summary, findings, layout, tag table and "
       "treemap, self-contained",
       "MAP -o FILE.html",
       R"(One HTML page to explore a map in a browser, written to
.B \-o
.I FILE
(or standard output with
.BR "\-o \-" ):
the summary, the findings of
.BR check ,
the layout (zoomable down to single bytes), every tag in a table that sorts by any column and
filters by class, name and identifier with the rules of
.BR \-\-class ,
.B \-\-name
and
.BR \-\-id ,
each tag's extraction path and
.B extract
command to copy, and a treemap of the tags' bytes by folder and by class.
The page is self-contained: its script, style and the map's data are inside it, and its
Content-Security-Policy lets it load nothing from anywhere, so it opens from disk in any
browser and can be sent along with a bug report.
Names are shown as text, never as markup.
.I FILE
is replaced only once the page is whole (an older one stays when the map cannot be read),
and never when it is the map itself.)",
       {"html"},
       1,
       1,
       {false, false},
       WriteReport},
      {"diff",
       "What changed from map A to map B, tag by tag: added, removed, renamed, resized, ...",
       "[OPTIONS] {A B|--chain MAP...|--against BASE MAP...}",
       R"(What changed from map
.I A
to map
.IR B .
Tags are paired by what they are, not by where they lie: the same class code and name bytes,
then for tags still unpaired the same identifier, then with
.B \-\-data
the same content (SHA-256 of the data); where a key is shared by several tags of a side,
identical tags pair first and the rest in table order, and the group is marked ambiguous when
the two sides' counts differ.
An offset or a table position that changed only because other tags moved is no change: such
tags are counted as only moved.
Each change is one line: its letters, git-style,
.B A
added,
.B D
removed,
.B R
renamed (within its folder or to another),
.B K
class changed,
.B I
identifier changed,
.B S
resized,
.B C
data changed at the same size (with
.BR \-\-data ,
from the first byte that differs),
.B H
a header or index-header field changed,
.B O
only moved (with
.BR \-\-show\-moved );
then the tag's numbers, class, identifier and name in
.I A
and
.IR B ,
each value that changed as
.IR "before " \(-> " after" .
Header fields that follow from where things lie (FileSize, IndexOffset, MetaStart, MetaSize,
FileCount, FileTableOffset, FileTableSize, TagsOffset, MetaCount and the magics) are layout,
not
.BR H .
A summary line counts each kind
.RI ( "3 added, 1 removed, 2 renamed, 99,987 only moved" ,
and how many changes the filters left out),
and the last line is the verdict:
.BR identical ,
.B same tags and data, different layout
or
.BR different ,
with
.B (data not compared)
without
.BR \-\-data .
JSON is one line per object: DiffStart first (DiffVersion 1, PathA, PathB, DataCompared), a
FieldChange or TagChange per change, DiffSummary last; CSV one row per change under one header.
With
.B \-\-chain
each map is compared with the one before it, with
.B \-\-against
each with
.IR BASE ;
each pair's diff is introduced in text by a line
.BI diff " A B" ,
in JSON by its own DiffStart, and the pairs are compared on the
.B \-\-jobs
threads, shown in their order.
Exit status as
.BR diff (1):
0 when no pair differs, 1 when one does (\(lqsame tags and data, different layout\(rq
differs), 2 when a map cannot be read or the command line is wrong.)",
       {"text", "json", "csv"},
       1,
       0,
       {false, false},
       DiffCommand,
       ValidateDiff},
  };
  return commands;
}

// Names may repeat between entries as long as no command is in the lists of both: -o,--output is a
// folder for extract and a file for report. Within one command CLI11 refuses a second option of
// the same name.
const std::vector<OptionEntry>& OptionEntries() {
  // Each entry gives the names, the value's placeholder (null for a flag), the help line, the man
  // page text (null for MAP), the commands it applies to, the kind of completion and the function
  // that adds it. The long name must come last in the names, because LongName takes what follows
  // the last comma. The entries for --help and --version have a null Add, so code that walks the
  // table has to test for null before calling it. Those two and --generate have an empty command
  // list, so AppliesTo is false for them with every command.
  static const std::vector<OptionEntry> entries = {
      {"MAP",
       "MAP",
       "Map files to read",
       nullptr,
       {"info", "tags", "dump", "extract", "layout", "check", "report", "diff"},
       Completion::Files,
       AddMaps},
      {"--format",
       "FORMAT",
       "Output format",
       R"(The output format; text by default.
.B csv
is for
.B tags
only,
.B svg
for
.B layout
of one map only,
.B html
for
.B report
(its only format, and its default).
JSON is one compact object per map and per line:
.B dump
has FilePath, PrimaryMagic, SecondaryMagic, Header, Index and Objects;
.B info
the same without Objects;
.B tags
has FilePath, SecondaryMagic and Objects, each tag with its Number and FileOffset.
An absent name is
.B null
in JSON, an empty field in CSV and
.B (no name)
in text.
CSV has one header row
.RB ( path,index,class,identifier,offset,file_offset,size,name )
and one row per tag across all maps.
.B diff
has text, JSON and CSV; see
.B diff
above.)",
       {"info", "tags", "dump", "extract", "layout", "check", "report", "diff"},
       Completion::Formats,
       AddFormat},
      {"-j,--jobs",
       "N",
       "Maps read at once (default: the processors this process may use)",
       R"(read
.I N
maps at once, each on a thread of its own; by default as many as the processors the process
may run on.
Output and error messages come in the order of the maps whatever
.IR N ;
.B \-\-jobs 1
reads one map after another.)",
       {std::begin(kReadMany), std::end(kReadMany)},
       Completion::Word,
       AddJobs},
      {"--files-from",
       "LIST",
       "Read more map paths from LIST, one per line, after those given ('-': standard input)",
       R"(read more map paths from the file
.IR LIST ,
one per line, after those on the command line;
.B \-
reads them from standard input.
The last path needs no newline; an empty line before it is an empty path, reported as any
path that cannot be opened.
A line longer than the system's longest path (PATH_MAX), or more than 4194304 paths, is a
usage error that names the line: endless input ends at once.)",
       {std::begin(kReadMany), std::end(kReadMany)},
       Completion::Files,
       AddFilesFrom},
      {"-0,--null",
       nullptr,
       "Paths in --files-from are ended by NUL bytes (find -print0), not newlines",
       R"(the paths in
.I LIST
end in NUL bytes, as
.B find \-print0
writes them, so a path may hold a newline.)",
       {std::begin(kReadMany), std::end(kReadMany)},
       Completion::Word,
       AddNull},
      {"--strict,--warnings-as-errors",
       nullptr,
       "A warning fails the map too (exit status 1)",
       R"(a warning fails the map too (exit status 1).)",
       {"check"},
       Completion::Word,
       AddStrict},
      {"--select",
       "CHECK",
       "Only these checks (repeatable, or names separated by commas)",
       R"(run only these checks (repeatable, or separated by commas); an unknown name is a usage error
that lists the names.)",
       {"check"},
       Completion::Checks,
       AddSelect},
      {"--ignore",
       "CHECK",
       "Not these checks (repeatable, or names separated by commas)",
       R"(run all but these checks (repeatable, or separated by commas); an unknown name is a usage
error that lists the names.)",
       {"check"},
       Completion::Checks,
       AddIgnore},
      {"--max-per-check",
       "N",
       "List at most N findings of one check in a map, then one that counts the rest (0: no "
       "limit)",
       R"(list at most
.I N
findings of one check in a map (default 100; 0 for no limit), then one more finding of that
check, at the first one not listed, that says how many more there are (JSON: Omitted).
.I N
is 0 to 2147483647; as for every numeric option, anything else (a negative, an empty or an
overflowing value) is a usage error that says the range.
The counts of a map count every finding.)",
       {"check"},
       Completion::Word,
       AddMaxPerCheck},
      {"-q,--quiet",
       nullptr,
       "Text: show only the maps with findings",
       R"(in text, show only the maps with findings.)",
       {"check"},
       Completion::Word,
       AddQuiet},
      {"-o,--output",
       "DIR",
       "The folder to write into, made when missing ('-': the one selected tag's bytes to "
       "standard output)",
       R"(the folder to write into.
.B \-
writes the bytes of the one selected tag to standard output instead (more or fewer selected
is a usage error).)",
       {"extract"},
       Completion::Folders,
       AddFolder},
      {"--force",
       nullptr,
       "Replace files that exist already",
       R"(replace files that exist already, each in one step; a link at a file's place is replaced by
the file, never written through, and a replaced file keeps its permission bits (within the
umask).
A file this run itself wrote is never replaced (a file system that merges two names, by case
or otherwise, would make one tag's file another's): that tag is reported.
Without it an existing file is left as it is, and its tag reported.)",
       {"extract"},
       Completion::Word,
       AddForce},
      {"-j,--jobs",
       "N",
       "Threads that work out where a big map's tags go (default: the processors this process "
       "may use)",
       R"(the threads that work out where a big map's tags go (the same places whatever
.IR N );
by default as many as the processors.)",
       {"extract"},
       Completion::Word,
       AddPlacingJobs},
      {"-o,--output",
       "FILE",
       "The page's file, replaced whole once it is written ('-': standard output)",
       R"(the page's file, replaced only once the page is whole;
.B \-
writes the page to standard output.)",
       {"report"},
       Completion::Files,
       AddPageFile},
      {"--class",
       "CODE",
       "Only tags of this class code, space-padded to four characters (repeatable: any of them)",
       R"(only tags of this class code.
A code shorter than four characters is padded with spaces, as maps store it:
.B sky
finds
.RB \(dq "sky " \(dq.
Repeatable: a tag of any of the classes is shown.)",
       {"tags", "dump", "extract", "diff"},
       Completion::Word,
       AddClass},
      {"--name",
       "GLOB",
       "Only tags whose whole name matches this shell wildcard",
       R"(only tags whose whole name matches the shell wildcard
.IR GLOB :
.B *
any run of characters,
.B ?
one character,
.B [abc]
and
.B [!abc]
one character of or not of a set.
Backslash is an ordinary character, as tag names use it between folders.
An empty pattern finds the tags without a name.)",
       {"tags", "dump", "extract", "diff"},
       Completion::Word,
       AddName},
      {"--id",
       "ID",
       "Only the tag with this identifier (decimal or 0x hex)",
       R"(only the tag with this identifier, in decimal (signed) or
.B 0x
hex (all 32 bits).)",
       {"tags", "dump", "extract", "diff"},
       Completion::Word,
       AddIdentifier},
      {"--tag",
       "N",
       "Only tag number N of the table (from 0), whatever its identifier or name",
       R"(only tag number
.I N
of the table, counted from 0 as the tag listings number them: exactly one tag, even where
identifiers or names repeat.
With other filters it is taken only when they take it too; a number past the table is an
error that says the table's count.)",
       {"extract"},
       Completion::Word,
       AddTagNumber},
      {"--hash",
       nullptr,
       "Add each tag's SHA256: the SHA-256 of its data, as sha256sum gives it of the file "
       "extract writes (none when the data is not within the file)",
       R"(add each tag's SHA256, the SHA-256 of its data, read in place from the map: the same as
.BR sha256sum (1)
gives of the file
.B extract
writes for the tag.
A tag whose data is not within the file gets none:
.B null
in JSON, an empty field in CSV,
.B (data not within the file)
in text.
Text shows it as a column before the name, JSON as a last member SHA256 of each tag, CSV as a
last column
.BR sha256 .
The maps' tags are hashed on the
.B \-\-jobs
threads; a map is hashed whole before any of it is shown, and one that changes meanwhile is an
error.)",
       {"tags", "dump"},
       Completion::Word,
       AddHash},
      {"--data",
       nullptr,
       "Compare the paired tags' data too (C), and pair what is left by content",
       R"(compare the data of every paired tag byte by byte, read in place and in bounded memory
(C: data changed at the same size, with the first byte that differs and the count of bytes
that differ), and pair the tags still unpaired by the SHA-256 of their data.
Without it the verdict line ends in
.BR (data\ not\ compared) .)",
       {"diff"},
       Completion::Word,
       AddData},
      {"--stat",
       nullptr,
       "Bytes added, removed and changed per class",
       R"(count the bytes added (added tags, and what resized tags grew by), removed and changed
(with
.BR \-\-data )
per class code: a table after the changes in text, the summary's Stat in JSON; not in CSV.)",
       {"diff"},
       Completion::Word,
       AddStat},
      {"--diff-filter",
       "LETTERS",
       "List only the changes of these letters (of ADRKISCHO)",
       R"(list only the changes that have one of these letters (of
.BR ADRKISCHO ,
as
.BR "git diff \-\-diff\-filter" );
the others are counted as filtered out.
By default every letter but
.B O
is listed.)",
       {"diff"},
       Completion::Word,
       AddDiffFilter},
      {"--ignore-field",
       "NAME",
       "Do not report changes of this field (repeatable): a header field, or Name, Class, "
       "Identifier, Size, Data, Offset",
       R"(do not report changes of this field: a header or index-header field as
.B info
names it
.RB ( Signature ),
or a tag's
.BR Name ,
.BR Class ,
.BR Identifier ,
.BR Size ,
.B Data
or
.B Offset
(moves).
Repeatable; an unknown name is a usage error that lists the names.)",
       {"diff"},
       Completion::Word,
       AddIgnoreField},
      {"--key",
       "KEY",
       "Pair tags by this alone: class and name, identifier, or table position",
       R"(pair tags by this rule alone:
.B name
(class code and name bytes),
.B id
(identifier) or
.B position
(tag
.I N
of
.I A
with tag
.I N
of
.IR B ).
By default name, then identifier, then with
.B \-\-data
content.)",
       {"diff"},
       Completion::Word,
       AddKey},
      {"--show-moved",
       nullptr,
       "List the tags that only moved, and the layout fields that changed (O)",
       R"(list the tags whose offset or table position alone changed, and the layout fields that
changed, as
.BR O ;
by default they are only counted.)",
       {"diff"},
       Completion::Word,
       AddShowMoved},
      {"--fail-on",
       "LETTERS",
       "Exit status 1 only for changes of these letters (of ADRKISCHO)",
       R"(exit with status 1 only when a change of one of these letters is found (listed or
filtered out): for instance
.B ADRKISCH
leaves out the tags that only moved.
By default any difference does, \(lqsame tags and data, different layout\(rq included.)",
       {"diff"},
       Completion::Word,
       AddFailOn},
      {"--chain",
       nullptr,
       "Compare each map with the one before it",
       R"(compare each map with the one before it: the second with the first, the third with the
second, and so on.)",
       {"diff"},
       Completion::Word,
       AddChain},
      {"--against",
       "BASE",
       "Compare each map with BASE",
       R"(compare each map with
.IR BASE ,
which is read once.)",
       {"diff"},
       Completion::Files,
       AddAgainst},
      {"-h,--help",
       nullptr,
       "Print this help message and exit",
       R"(Show the commands, or with a command its options, and exit.)",
       {},
       Completion::Word,
       nullptr},
      {"--version",
       nullptr,
       "Display program version information and exit",
       R"(Show the tool's and the library's versions and exit.)",
       {},
       Completion::Word,
       nullptr},
      {"--generate",
       "WHAT",
       "Print the man page (man) or the bash completion (complete-bash)",
       R"(Print the man page
.RB ( man )
or the bash completion
.RB ( complete\-bash )
that these options and commands make, and exit; the package installs what they print.)",
       {},
       Completion::Word,
       AddGenerate},
  };
  return entries;
}

namespace {

// A name without dashes makes this a positional argument in CLI11, so it collects what no option
// has claimed. It is not marked required here, as paths can also come from the list of
// --files-from.
void AddMaps(CLI::App& command, const Command&, ParseState& state) {
  command.add_option("MAP", state.Into.Paths, Self<AddMaps>().Help);
}

// The table has one --format entry for every command, but the accepted names come from the command
// being built: csv passes for tags and is refused for info, svg passes for layout alone.
void AddFormat(CLI::App& command, const Command& given, ParseState& state) {
  const OptionEntry& entry = Self<AddFormat>();
  command
      .add_option_function<std::string>(
          entry.Names,
          [&state](const std::string& name) {
            // CLI11 runs the IsMember check before this handler, so a name that the command does
            // not support never gets here. The names text and html assign nothing and leave
            // OutputFormat at its initial value. The same holds when the option is not given,
            // since default_str changes what the help shows and does not run the handler. A new
            // format therefore needs a line here as well as a place in the commands' format lists.
            if (name == "json") state.Into.OutputFormat = Format::Json;
            if (name == "csv") state.Into.OutputFormat = Format::Csv;
            if (name == "svg") state.Into.OutputFormat = Format::Svg;
          },
          entry.Help)
      ->check(CLI::IsMember(given.Formats))
      ->default_str(given.Formats.front());
}

// The lower bound is 1, so --jobs 0 is a usage error rather than a way to ask for the default; the
// default comes from leaving the option out, which leaves Jobs untouched.
void AddJobs(CLI::App& command, const Command&, ParseState& state) {
  AddNumber(command, Self<AddJobs>(), state.Into.Jobs, 1, 65536);
}

// The handler keeps the path and opens nothing. How the list is split depends on NulSeparated,
// which belongs to another option that may stand before or after this one on the command line, so
// the list can be read correctly only once the whole line is parsed.
void AddFilesFrom(CLI::App& command, const Command&, ParseState& state) {
  const OptionEntry& entry = Self<AddFilesFrom>();
  command
      .add_option_function<std::string>(
          entry.Names,
          [&state](const std::string& list) {
            // The flag is kept beside the text so that an empty path given on purpose, as in
            // --files-from "", can be told from the option not being given.
            state.FilesFrom = list;
            state.ListGiven = true;
          },
          entry.Help)
      ->type_name(entry.Value);
}

// Sets the separator and nothing else; it does not itself demand that --files-from is given.
void AddNull(CLI::App& command, const Command&, ParseState& state) {
  AddFlag(command, Self<AddNull>(), state.NulSeparated);
}

void AddStrict(CLI::App& command, const Command&, ParseState& state) {
  AddFlag(command, Self<AddStrict>(), state.Into.Check.Strict);
}

// Shared by --select and --ignore, so that both read their lists in the same way. The names are
// stored as typed and are not compared with the known checks here.
void AddCheckNames(CLI::App& command, const OptionEntry& entry, std::vector<std::string>& names) {
  // The delimiter splits one value at its commas, and repeating the option appends: --select
  // cut,longer --select past-end stores cut, longer and past-end. Without allow_extra_args(false)
  // an option with a vector target would go on taking arguments, and in --select cut level.map the
  // map's path would be stored as a check name.
  command.add_option(entry.Names, names, entry.Help)
      ->delimiter(',')
      ->allow_extra_args(false)
      ->type_name(entry.Value);
}

void AddSelect(CLI::App& command, const Command&, ParseState& state) {
  AddCheckNames(command, Self<AddSelect>(), state.Into.Check.Checks.Selected);
}

// Fills a list separate from that of --select, and neither option excludes the other here, so both
// lists can hold names after one parse.
void AddIgnore(CLI::App& command, const Command&, ParseState& state) {
  AddCheckNames(command, Self<AddIgnore>(), state.Into.Check.Checks.Ignored);
}

// The lower bound is 0 because 0 is a meaningful value here, the one for no limit. default_str
// sets the number that the help shows and stores nothing, so the "100" has to be kept equal to the
// initial value of MaxPerCheck by hand.
void AddMaxPerCheck(CLI::App& command, const Command&, ParseState& state) {
  AddNumber(command, Self<AddMaxPerCheck>(), state.Into.Check.Checks.MaxPerCheck, 0, 2147483647)
      ->default_str("100");
}

void AddQuiet(CLI::App& command, const Command&, ParseState& state) {
  AddFlag(command, Self<AddQuiet>(), state.Into.Check.Quiet);
}

// required() makes CLI11 refuse an extract without -o, so the folder has no default. The value "-"
// is stored like any other text; its special meaning is not handled here.
void AddFolder(CLI::App& command, const Command&, ParseState& state) {
  AddText(command, Self<AddFolder>(), state.Into.Extract.Folder)->required();
}

void AddForce(CLI::App& command, const Command&, ParseState& state) {
  AddFlag(command, Self<AddForce>(), state.Into.Extract.Force);
}

// Writes the field that AddJobs writes for other commands, with the same bounds. The two cannot
// collide, because extract is not in kReadMany and so one command gets one of them.
void AddPlacingJobs(CLI::App& command, const Command&, ParseState& state) {
  AddNumber(command, Self<AddPlacingJobs>(), state.Into.Jobs, 1, 65536);
}

// Tags are numbered from 0, so a stored 0 means the first tag and not the absence of a choice;
// without the option the callback does not run and Tag keeps its initial value. The upper bound is
// the largest signed 32-bit number.
void AddTagNumber(CLI::App& command, const Command&, ParseState& state) {
  AddNumber(command, Self<AddTagNumber>(), state.Into.Extract.Tag, 0, 2147483647);
}

void AddPageFile(CLI::App& command, const Command&, ParseState& state) {
  AddText(command, Self<AddPageFile>(), state.Into.Report.File)->required();
}

// Unlike the check names, class codes have no delimiter, so a comma stays part of the code and
// several classes need the option repeated. The code is stored as typed; padding it to four
// characters is not done here.
void AddClass(CLI::App& command, const Command&, ParseState& state) {
  const OptionEntry& entry = Self<AddClass>();
  // One code per --class, so that `--class bitm level.map` leaves the map a map.
  command.add_option(entry.Names, state.Into.Filter.Classes, entry.Help)
      ->allow_extra_args(false)
      ->type_name(entry.Value);
}

// The handler does not run when --name is absent, so NameGlob then keeps its initial value.
void AddName(CLI::App& command, const Command&, ParseState& state) {
  const OptionEntry& entry = Self<AddName>();
  // An empty pattern is a pattern too: it matches the tags without a name.
  command.add_option_function<std::string>(
      entry.Names, [&state](const std::string& glob) { state.Into.Filter.NameGlob = glob; },
      entry.Help);
}

// The identifier is kept as text, because it may be decimal or hex and is not converted here; a
// malformed one therefore passes this option.
void AddIdentifier(CLI::App& command, const Command&, ParseState& state) {
  const OptionEntry& entry = Self<AddIdentifier>();
  command.add_option_function<std::string>(
      entry.Names,
      [&state](const std::string& identifier) {
        // The flag tells an empty identifier from a missing option, which the text alone could not
        // do.
        state.Identifier = identifier;
        state.IdentifierGiven = true;
      },
      entry.Help);
}

void AddHash(CLI::App& command, const Command&, ParseState& state) {
  AddFlag(command, Self<AddHash>(), state.Into.Show.Hashes);
}

// Checked against GeneratedFiles rather than a list written out here, so the accepted names have
// one source. An unknown name is a usage error before Generated is used.
void AddGenerate(CLI::App& tool, const Command&, ParseState& state) {
  const OptionEntry& entry = Self<AddGenerate>();
  tool.add_option(entry.Names, state.Generated, entry.Help)
      ->check(CLI::IsMember(GeneratedFiles()))
      ->type_name(entry.Value);
}

void AddData(CLI::App& command, const Command&, ParseState& state) {
  AddFlag(command, Self<AddData>(), state.Into.Diff.Compare.Data);
}

void AddStat(CLI::App& command, const Command&, ParseState& state) {
  AddFlag(command, Self<AddStat>(), state.Into.Diff.Stat);
}

// The letters are stored without being checked against the known ones, so one that is not a change
// letter is not refused at this point.
void AddDiffFilter(CLI::App& command, const Command&, ParseState& state) {
  const OptionEntry& entry = Self<AddDiffFilter>();
  command
      .add_option_function<std::string>(
          entry.Names,
          [&state](const std::string& letters) {
            // FilterGiven records that the option was used even with an empty text, so that
            // --diff-filter "" is not mistaken for the default choice of letters.
            state.Into.Diff.Compare.Letters = letters;
            state.Into.Diff.FilterGiven = true;
          },
          entry.Help)
      ->type_name(entry.Value);
}

// Each use of the option adds one field name, and allow_extra_args(false) keeps the map paths
// after it from being taken as more names. There is no delimiter, so "Size,Data" is stored as one
// name and not as two.
void AddIgnoreField(CLI::App& command, const Command&, ParseState& state) {
  const OptionEntry& entry = Self<AddIgnoreField>();
  command.add_option(entry.Names, state.Into.Diff.Compare.IgnoreFields, entry.Help)
      ->allow_extra_args(false)
      ->type_name(entry.Value);
}

// Without the option Key is not touched and keeps its initial value; none of the three accepted
// words restores it.
void AddKey(CLI::App& command, const Command&, ParseState& state) {
  const OptionEntry& entry = Self<AddKey>();
  command
      .add_option_function<std::string>(
          entry.Names,
          [&state](const std::string& key) {
            DiffKey& into = state.Into.Diff.Compare.Key;
            // The last branch takes whatever is neither name nor id, which is right only because
            // IsMember lets nothing but position through besides those two. A new key needs both a
            // branch here and its name in that list, or it would be paired by position.
            into = key == "name" ? DiffKey::Name
                   : key == "id" ? DiffKey::Identifier
                                 : DiffKey::Position;
          },
          entry.Help)
      ->check(CLI::IsMember({"name", "id", "position"}))
      ->type_name(entry.Value);
}

void AddShowMoved(CLI::App& command, const Command&, ParseState& state) {
  AddFlag(command, Self<AddShowMoved>(), state.Into.Diff.ShowMoved);
}

// Kept apart from the letters of --diff-filter, because what is listed and what decides the exit
// status are chosen independently. FailOnGiven plays the same part as FilterGiven: it tells an
// empty text from no option.
void AddFailOn(CLI::App& command, const Command&, ParseState& state) {
  const OptionEntry& entry = Self<AddFailOn>();
  command
      .add_option_function<std::string>(
          entry.Names,
          [&state](const std::string& letters) {
            state.Into.Diff.FailOn = letters;
            state.Into.Diff.FailOnGiven = true;
          },
          entry.Help)
      ->type_name(entry.Value);
}

void AddChain(CLI::App& command, const Command&, ParseState& state) {
  AddFlag(command, Self<AddChain>(), state.Into.Diff.Chain);
}

// Takes exactly one value, so in --against BASE A B the base goes into Against and the other two
// are left for the positional MAP. The base is thus not among Paths, and code that needs every map
// has to look in both places. Nothing here excludes --chain being given as well.
void AddAgainst(CLI::App& command, const Command&, ParseState& state) {
  const OptionEntry& entry = Self<AddAgainst>();
  command
      .add_option_function<std::string>(
          entry.Names,
          [&state](const std::string& base) {
            state.Into.Diff.Against = base;
            state.Into.Diff.AgainstGiven = true;
          },
          entry.Help)
      ->type_name(entry.Value);
}

}  // namespace

// Returns null for an unknown name, so callers must test the result. The comparison is exact: case
// matters and an abbreviation such as "ext" does not find extract. The pointer leads into the
// static table, so it stays valid for the rest of the program and must not be deleted.
const Command* CommandNamed(std::string_view name) {
  const std::vector<Command>& all = Commands();
  auto found =
      std::find_if(all.begin(), all.end(), [name](const Command& c) { return name == c.Name; });
  return found == all.end() ? nullptr : &*found;
}

// Compares by the command's name, so a misspelt name in an entry's list raises no error: the
// option would just not apply to that command. An empty list gives false for every command.
bool AppliesTo(const OptionEntry& option, const Command& command) {
  return std::find(option.Commands.begin(), option.Commands.end(), command.Name) !=
         option.Commands.end();
}

// Gives one name to show for an option that may have several, and returns a new string, so the
// result does not depend on the entry's lifetime.
std::string LongName(const OptionEntry& option) {
  std::string names = option.Names;
  // In "-j,--jobs" the comma is at 2, so the text from 3 on is returned: --jobs. Without a comma
  // rfind gives npos, the largest value of its unsigned type; adding 1 wraps it to 0 and the whole
  // text is returned, so "--format" needs no case of its own. With two long names the last one
  // wins: "--strict,--warnings-as-errors" gives --warnings-as-errors.
  return names.substr(names.rfind(',') + 1);
}

}  // namespace cli
}  // namespace Quorvel
