// The man page and the bash completion, made from the entries of command_table.cpp; what is
// said once for the whole tool (what it reads, extraction's rules, exit status, examples) is
// written here.
#include "cli/generate.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "quorvel/check/map_check.hpp"

namespace Quorvel {
namespace cli {

namespace {

// Goes into the .TH line of the man page; the macro has to expand to a string.
constexpr const char* kToolVersion = QUORVEL_TOOL_VERSION;

// Finished roff, which ManPage appends as it stands without passing it through Roff. Backslashes
// and option hyphens must therefore be escaped by hand, and a text line must not begin with a dot,
// which would make it a request.
constexpr const char* kDescription = R"(.SH DESCRIPTION
.B quorvel
reads the table of contents of a game's map files: the header, the index header, the two
translation constants (the primary and the secondary magic) and the tag table, which gives
for every tag its class code, identifier, offset, size and name.
It shows them as text for a person, or as JSON or CSV for a program.
Maps are only ever read: a map is opened read-only, and a path that names no file is
reported, never created.
.PP
Every value is a signed 32-bit integer as the map stores it.
JSON shows integers in signed decimal; text and CSV show identifiers and offsets as
.B 0x
and eight hex digits.
A tag's
.B FileOffset
is its stored offset less the secondary magic (with 32-bit wrap-around): where its data lies
in the file.
)";

// The sections that follow the option list, again finished roff appended unchanged. Here \e prints
// a backslash, \- a plain hyphen-minus that can be copied into a shell, \(dq a double quote and
// \(aq an apostrophe. A closing parenthesis directly followed by a double quote would end the raw
// string, so that pair must not appear in the text.
constexpr const char* kAfterOptions = R"(.SH EXTRACTING
A map's names are untrusted: each tag goes to a path made by one rule, the same on every
platform, that nothing can climb out of.
The name's components (split on
.B \e
and
.BR / )
become folders under
.IR DIR ,
and the file is the last component,
.BR . ,
and the class code less its trailing spaces:
.B levels\etest\esample\esample
of class
.B scnr
goes to
.BR DIR/levels/test/sample/sample.scnr .
Empty,
.B .
and
.B ..
components are dropped; a tag without a name goes to
.BR DIR/_unnamed/N.CLASS .
Bytes that cannot stand in a file name on Windows or Linux (control characters,
.BR "< > : \(dq | ? * / \e" ),
.B %
itself and a trailing dot or space are written
.BI % XX
.RB ( C:\ex
goes to
.BR C%3A/x );
a component named as a Windows device
.RB ( CON ,
.BR NUL ,
.BR CONIN$ ,
.BR COM1 ", ...,"
also with spaces before its first dot, and COM and LPT with a superscript digit)
gets a leading
.BR _ ;
a component longer than 255 bytes is cut.
Folder names match whatever the case of their letters (Unicode simple case folding, on every
platform), the first spelling kept, and a file
or folder that would clash with an earlier one gets
.BI ~ N
(its tag number).
Paths are given over the whole table, so a tag always lands on the same path whichever are
selected.
.PP
Folders and files are made relative to
.IR DIR ,
one component at a time, and a symbolic link below
.I DIR
is never followed: the tags beneath it are reported and skipped.
The folders along the current path stay open, and before each file each is checked to be still
where its name says: a folder moved out of
.I DIR
while files are written into it receives at most the file being written.
A file more than 4096 folders deep is reported and skipped.
Each file is written under a temporary name in its folder and renamed into place when
complete; a failed or interrupted extraction leaves no partial file and no temporary behind.
A tag whose data is not within the file is reported and skipped.
With
.B \-\-format json
each file written is one line on standard output:
.BR {\(dqNumber\(dq:N,\(dqClass\(dq:...,\(dqName\(dq:...,\(dqPath\(dq:\(dqlevels/a.scnr\(dq,\(dqSize\(dq:S} ,
written before the file gets its name; when standard output is closed the run stops with a
message and exit status 1, and every line written names a file that is there.
On a terminal, a progress line and a summary go to standard error.
.SH EXIT STATUS
.TP
.B 0
.BR info ", " tags ", " dump ", " layout :
every map was read.
.BR report :
the page was written.
.BR extract :
every selected tag was written.
.BR check :
no map has an error (with
.BR \-\-strict :
no finding at all).
.BR diff :
no pair of maps differs (in the letters of
.BR \-\-fail\-on ).
.TP
.B 1
.BR check :
a map has an error (with
.BR \-\-strict :
a finding), or could not be read.
.BR diff :
a pair of maps differs, \(lqsame tags and data, different layout\(rq included (with
.BR \-\-fail\-on :
in one of its letters).
The other commands:
a map could not be read, or a tag could not be extracted (each is reported on standard error as
.BI quorvel: " PATH" : " MESSAGE" ,
the message naming what failed and the byte offset; the other maps are still shown), or the
output could not be written.
Memory running out, in any command, is reported as
.BI quorvel: " PATH" ": out of memory" ,
never an abort, and leaves no temporary behind.
A closed pipe ends the tool quietly, but for
.BR extract ,
which stops with a message and exit status 1 unless every selected tag was written.
.TP
.B 2
A usage error: an unknown command or option, a bad value, no map given, or a path list that
cannot be read.
.BR diff ,
as
.BR diff (1):
also a map that could not be read, reported once as above.
.TP
.BR 128 + N
.B extract
was stopped by signal
.I N
(SIGINT 2 from Ctrl-C: 130; SIGTERM, SIGHUP from a closed terminal, SIGQUIT) between two
files or blocks; the file being written was removed.
.SH ENVIRONMENT
.B quorvel
reads no environment variable of its own.
The processors it may run on (its CPU affinity, as
.BR taskset (1)
sets it) give the default of
.BR \-\-jobs .
.SH EXAMPLES
The tag table of a map:
.PP
.RS
.EX
$ quorvel tags sample.map
sample.map
  #  Class  Identifier  Offset      FileOffset   Size  Name
  0  scnr   0xE08E0000  0x40400920  0x00000920  18432  levels\etest\esample\esample
  1  bitm   0xE08F0001  0x40405120  0x00005120  65536  ui\eshell\ebitmaps\ebackground
.EE
.RE
.PP
One class as JSON, for a script:
.PP
.RS
.EX
$ quorvel tags sample.map \-\-class bitm \-\-format json
.EE
.RE
.PP
The tags under one folder as CSV:
.PP
.RS
.EX
$ quorvel tags sample.map \-\-name \(aqlevels\e*\(aq \-\-format csv
.EE
.RE
.PP
The header, index header and magics of several maps, one of them missing (exit status 1):
.PP
.RS
.EX
$ quorvel info sample.map nothing.map
.EE
.RE
.PP
A search across a whole collection, its paths from
.BR find (1):
.PP
.RS
.EX
$ find maps \-name \(aq*.map\(aq \-print0 |
    quorvel tags \-\-name \(aq*rocks*\(aq \-\-format csv \-\-files\-from \- \-0
.EE
.RE
.PP
Whether a map hangs together, and a picture of where everything lies in it:
.PP
.RS
.EX
$ quorvel check level.map
$ quorvel layout level.map \-\-format svg > level.svg
.EE
.RE
.PP
A page to explore the map in a browser:
.PP
.RS
.EX
$ quorvel report level.map \-o level.html
.EE
.RE
.PP
Each tag's SHA-256, the same as that of its extracted file:
.PP
.RS
.EX
$ quorvel tags sample.map \-\-hash \-\-format csv
.EE
.RE
.PP
Every bitmap of a map as files, and one tag's bytes to a hex dump:
.PP
.RS
.EX
$ quorvel extract sample.map \-o out \-\-class bitm
$ quorvel extract sample.map \-o \- \-\-id 0xE08F0001 | xxd | head
.EE
.RE
.PP
What a patch changed (the tags that only moved are counted, not listed):
.PP
.RS
.EX
$ quorvel diff old.map new.map
R   #12 \(-> #13  bitm  0xE1740012  ui\eold_name \(-> ui\enew_name
1 renamed, 99,987 only moved
different (data not compared)
.EE
.RE
.PP
Each release against the one before, data included, as JSON Lines:
.PP
.RS
.EX
$ quorvel diff \-\-chain v1.map v2.map v3.map \-\-data \-\-format json
.EE
.RE
.SH SEE ALSO
.BR diff (1),
.BR find (1),
.BR sha256sum (1),
.BR taskset (1)
)";

// Puts a backslash before hyphens and backslashes, so that "--jobs" becomes "\-\-jobs" and prints
// as typed instead of as typographic hyphens. A leading dot is not escaped; the callers here put
// the result after a font change such as \fB, so it never starts a line.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '-' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// True when the word has at least one capital and no lower-case letter. Digits and punctuation
// decide nothing: "SHA-256" passes, "256" does not for want of a letter, and "Name" fails at its
// "a".
bool Upper(std::string_view word) {
  bool letter = false;
  for (char c : word) {
    if (c >= 'a' && c <= 'z') return false;
    letter = letter || (c >= 'A' && c <= 'Z');
  }
  return letter;
}

// Plain words set in roff: options bold, placeholders (capitals) italic, the rest roman.
std::string RoffWords(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && text.find_first_of(" []{}|", end) != end) ++end;
    // An empty word means that the character at i is itself a separator, which is copied as it is.
    // Stepping i here is what keeps the loop moving. For "[-o DIR]" the pieces are "[", a bold
    // "\-o", a space, an italic "DIR" and "]".
    if (end == i) {
      out += text[i++];
      continue;
    }
    std::string_view word = text.substr(i, end - i);
    if (word.front() == '-') {
      out += "\\fB" + Roff(word) + "\\fR";
    } else if (Upper(word) || (word.front() >= 'A' && word.front() <= 'Z')) {
      out += "\\fI" + Roff(word) + "\\fR";
    } else {
      out += "\\fB" + Roff(word) + "\\fR";
    }
    i = end;
  }
  return out;
}

// The union of the formats of all commands, in the order they first appear in the command table.
// The linear search keeps that order, which a sorted set would lose, and the lists are short.
std::vector<std::string> AllFormats() {
  std::vector<std::string> formats;
  for (const Command& command : Commands()) {
    for (const std::string& format : command.Formats) {
      if (std::find(formats.begin(), formats.end(), format) == formats.end()) {
        formats.push_back(format);
      }
    }
  }
  return formats;
}

// Puts the separator before a word once something has been written, so an empty list gives an
// empty string and a single word comes back unchanged.
std::string Joined(const std::vector<std::string>& words, std::string_view between) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : std::string(between)) + word;
  return out;
}

// An option's names and values: "\fB\-j\fR, \fB\-\-jobs\fR \fIN\fR".
std::string OptionHeading(const OptionEntry& option, const std::vector<std::string>& values) {
  std::string names = option.Names;
  std::string out;
  // Splits the comma-separated names. For "-j,--jobs" the first comma is at 2, so the next name
  // starts at 3; there find returns npos, min turns that into the length 9, and start becomes 10,
  // which ends the loop. BashCompletion and CasePattern walk the names the same way.
  for (std::size_t start = 0; start <= names.size();) {
    std::size_t comma = std::min(names.find(',', start), names.size());
    if (!out.empty()) out += ", ";
    out += "\\fB" + Roff(names.substr(start, comma - start)) + "\\fR";
    start = comma + 1;
  }
  // Alternative values follow the names after one space, each in italics and with " | " between
  // them; an option without a value ends after its names.
  if (!values.empty()) {
    out += ' ';
    for (std::size_t k = 0; k < values.size(); ++k) {
      out += (k ? " | " : "") + std::string("\\fI") + Roff(values[k]) + "\\fR";
    }
  }
  return out;
}

// The bash statements that fill COMPREPLY with an option's possible values. BashCompletion places
// them inside a case branch and adds the return itself, and the spaces after the line breaks match
// its indentation there.
std::string CompletionOf(const OptionEntry& option, const Command& command) {
  switch (option.Complete) {
    case Completion::Files:
      // With "-o filenames" readline treats the results as paths, so it quotes special characters
      // and adds a slash to folders.
      return "compopt -o filenames\n          mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")";
    case Completion::Folders:
      return "compopt -o filenames\n          mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")";
    case Completion::Formats:
      // Offers the formats of the command being completed, whereas the man page shows the union
      // from AllFormats.
      return "mapfile -t COMPREPLY < <(compgen -W \"" + Joined(command.Formats, " ") +
             "\" -- \"$cur\")";
    case Completion::Checks: {
      std::vector<std::string> names;
      for (std::string_view name : CheckNames()) names.emplace_back(name);
      return "mapfile -t COMPREPLY < <(compgen -W \"" + Joined(names, " ") + "\" -- \"$cur\")";
    }
    case Completion::Word:
      break;
  }
  // The colon is bash's no-op, so the branch still holds a command. COMPREPLY stays empty and the
  // return that follows it keeps file names from being offered as the value.
  return ": # a value of the user's own";
}

// "For check:", "For tags, dump and extract:" before the man text of an option that only
// some commands take, made from the commands it applies to.
std::string ForCommands(const OptionEntry& option) {
  const std::vector<std::string>& names = option.Commands;
  // An option that lists no commands, or as many as there are, needs no prefix. Comparing the
  // counts is enough as long as no command is listed twice.
  if (names.empty() || names.size() == Commands().size()) return "";
  std::string out = "For\n";
  // The last name gets the colon, the one before it "and", earlier ones a comma. Of tags, dump and
  // extract, k = 0 gives ".BR tags ,", k = 1 gives ".B dump" and "and", k = 2 gives ".BR extract
  // :". The macro .BR joins its arguments without a space, so the punctuation stays against the
  // name, and the closing newline lets the manual text start on a line of its own.
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k + 1 == names.size()) {
      out += ".BR " + names[k] + " :\n";
    } else if (k + 2 == names.size()) {
      out += ".B " + names[k] + "\nand\n";
    } else {
      out += ".BR " + names[k] + " ,\n";
    }
  }
  return out;
}

// "-j | --jobs"
std::string CasePattern(const OptionEntry& option) {
  std::string names = option.Names;
  std::string out;
  for (std::size_t start = 0; start <= names.size();) {
    std::size_t comma = std::min(names.find(',', start), names.size());
    out += (out.empty() ? "" : " | ") + names.substr(start, comma - start);
    start = comma + 1;
  }
  return out;
}

}  // namespace

// The list is built on the first call and then shared, so the returned reference stays valid until
// the program ends. BashCompletion also offers these words after --generate.
const std::vector<std::string>& GeneratedFiles() {
  static const std::vector<std::string> files = {"man", "complete-bash"};
  return files;
}

// Builds the page from top to bottom: title, synopsis, description, commands, options, then the
// fixed sections. Names and synopses go through the roff helpers, while the Manual texts of the
// tables are inserted as they are and so must already be roff.
std::string ManPage() {
  std::string page = std::string(".TH QUORVEL 1 \"2026-12-26\" \"quorvel ") + kToolVersion +
                     "\" \"User Commands\"\n"
                     ".SH NAME\n"
                     "quorvel \\- show the table of contents of map files\n"
                     ".SH SYNOPSIS\n";
  const std::vector<Command>& all = Commands();
  for (std::size_t i = 0; i < all.size();) {
    // Finds the run [i, j) of neighbouring commands with the same synopsis, compared as text,
    // which then share one line. Commands with equal synopses that are not next to each other in
    // the table get separate lines.
    std::size_t j = i + 1;
    while (j < all.size() && std::string_view(all[j].Synopsis) == all[i].Synopsis) ++j;
    page += ".B quorvel\n";
    std::string names;
    for (std::size_t k = i; k < j; ++k) names += std::string(k > i ? "|" : "") + all[k].Name;
    // Two or more names appear in braces, as in "{info|tags}"; RoffWords passes the braces and
    // bars through as separators and sets the names bold.
    page += RoffWords(j - i == 1 ? names : "{" + names + "}") + " " + RoffWords(all[i].Synopsis) +
            "\n.br\n";
    i = j;
  }
  // Options that belong to no command make up the last synopsis line, in brackets and separated by
  // bars, each with its value if it takes one.
  std::string own;
  for (const OptionEntry& option : OptionEntries()) {
    if (!option.Commands.empty()) continue;
    own += (own.empty() ? "" : "|") + LongName(option) +
           (option.Value ? std::string(" ") + option.Value : std::string());
  }
  page += ".B quorvel\n" + RoffWords("[" + own + "]") + "\n";
  page += kDescription;
  page += ".SH COMMANDS\n";
  for (const Command& command : all) {
    page += ".TP\n.B " + std::string(command.Name) + "\n" + command.Manual + "\n";
  }
  page += ".SH OPTIONS\n";
  const std::vector<OptionEntry>& options = OptionEntries();
  // Several entries can share a long name, because an option may differ from command to command.
  // The first documented one prints the text of all of them, and this list of names stops the
  // later ones from being printed again.
  std::vector<std::string> done;
  for (const OptionEntry& option : options) {
    std::string name = LongName(option);
    if (!option.Manual || std::find(done.begin(), done.end(), name) != done.end()) continue;
    done.push_back(name);
    std::vector<std::string> values;
    std::string manual;
    for (const OptionEntry& same : options) {
      if (LongName(same) != name) continue;
      // One heading stands for all the commands here, so the value list becomes every format that
      // any of them accepts. Other values are added once each: two entries that both take N show a
      // single N.
      if (same.Complete == Completion::Formats) {
        values = AllFormats();
      } else if (same.Value &&
                 std::find(values.begin(), values.end(), same.Value) == values.end()) {
        values.emplace_back(same.Value);
      }
      manual += std::string(manual.empty() ? "" : "\n") + ForCommands(same) + same.Manual;
    }
    // After .TP the next line is the hanging label and what follows is the indented body, so the
    // heading has to stay on one line.
    page += ".TP\n" + OptionHeading(option, values) + "\n" + manual + "\n";
  }
  page += kAfterOptions;
  return page;
}

// Generates a function that looks for a command among the words before the cursor. Without one it
// offers the commands and the tool's own options, or the values of --generate. With one it first
// tries the values of the option just before the cursor, then the command's options if the word
// starts with a hyphen, and otherwise file names.
std::string BashCompletion() {
  std::string commandNames;
  for (const Command& command : Commands()) {
    commandNames += (commandNames.empty() ? "" : " | ") + std::string(command.Name);
  }
  // The same names as in commandNames, but separated by spaces for compgen -W instead of by bars
  // for a case pattern. The trailing space keeps the last command apart from the first of the
  // options appended to it.
  std::string words;
  for (const Command& command : Commands()) words += std::string(command.Name) + " ";
  std::string own;
  for (const OptionEntry& option : OptionEntries()) {
    if (!option.Commands.empty()) continue;
    own += (own.empty() ? "" : " ") + LongName(option);
  }
  // In the generated loop i stops before COMP_CWORD, so a command name still being typed is
  // completed as a word and not yet taken as the command. The words are spliced in between double
  // quotes, so they must not contain characters that bash expands there.
  std::string script =
      "# Bash completion for quorvel, made by `quorvel --generate complete-bash` from the "
      "tool's\n"
      "# own commands and options. Uses only bash's own builtins, so it works without the\n"
      "# bash-completion package's helpers.\n"
      "_quorvel() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
      "  local prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "  local command=\"\" i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n"
      "      " +
      commandNames +
      ")\n"
      "        command=${COMP_WORDS[i]}\n"
      "        break\n"
      "        ;;\n"
      "    esac\n"
      "  done\n"
      "  COMPREPLY=()\n"
      "  if [[ -z $command ]]; then\n"
      "    if [[ $prev == --generate ]]; then\n"
      "      mapfile -t COMPREPLY < <(compgen -W \"" +
      Joined(GeneratedFiles(), " ") +
      "\" -- \"$cur\")\n"
      "      return\n"
      "    fi\n"
      "    mapfile -t COMPREPLY < <(compgen -W \"" +
      words + own +
      "\" -- \"$cur\")\n"
      "    return\n"
      "  fi\n"
      "  local options=\"\"\n"
      "  case $command in\n";
  // Writes one branch per command, with an inner case on the previous word. A command whose
  // options take no values gets an inner case without branches, which bash accepts.
  for (const Command& command : Commands()) {
    script += "    " + std::string(command.Name) + ")\n      case $prev in\n";
    std::string offered = "--help";
    for (const OptionEntry& option : OptionEntries()) {
      // Entries whose name does not begin with a hyphen cannot be typed as options, so they are
      // left out, as are the options of other commands.
      if (!AppliesTo(option, command) || option.Names[0] != '-') continue;
      std::string names = option.Names;
      for (std::size_t start = 0; start <= names.size();) {
        std::size_t comma = std::min(names.find(',', start), names.size());
        std::string one = names.substr(start, comma - start);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. Just the long spellings are offered; a short one is still recognised in
        // front of its value through CasePattern.
        if (one.rfind("--", 0) == 0) offered += " " + one;
        start = comma + 1;
      }
      // A flag gets no branch, so after it the script goes on to offer further options or file
      // names.
      if (option.Value) {
        script += "        " + CasePattern(option) + ")\n          " +
                  CompletionOf(option, command) + "\n          return\n          ;;\n";
      }
    }
    // Set after the inner case, so it is reached when the previous word was not an option awaiting
    // a value; the end of the script then reads it.
    script += "      esac\n      options=\"" + offered + "\"\n      ;;\n";
  }
  // Reached with a command known and no value due. File names are the fallback because the
  // commands take map paths.
  script +=
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
      "    return\n"
      "  fi\n"
      "  compopt -o filenames\n"
      "  mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
      "}\n"
      "complete -F _quorvel quorvel\n";
  return script;
}

}  // namespace cli
}  // namespace Quorvel
