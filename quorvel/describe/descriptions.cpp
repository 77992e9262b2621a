/*
 * Builds one table that describes the library's results field by field, and answers questions
 * about it. The small helpers at the top make single field descriptions, MakeDescriptions and
 * AddDiffDescriptions put them together into results, and Descriptions keeps the finished table in
 * a static that is filled on the first call. DescriptionOf finds a result by name and Field finds
 * a field in it by key. CsvHeaderOf uses both to follow the names that results, CSV orders and
 * record fields give, so a misspelt name surfaces as an ArgumentError at lookup, not when the
 * table is built. The descriptions hold string views, so the text they are made from must last as
 * long as the table.
 */
#include "quorvel/describe/descriptions.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "quorvel/check/map_check.hpp"
#include "quorvel/error.hpp"
#include "quorvel/extract/extraction.hpp"
#include "quorvel/fields/field_values.hpp"
#include "quorvel/io/binary_reader.hpp"
#include "quorvel/io/memory_stream.hpp"
#include "quorvel/layout/map_layout.hpp"
#include "quorvel/map/format.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {

namespace {

// The braces fill FieldDescription by position: Key, Type, Item, Of, Nullable, When, Column,
// Heading, Values, Help. A member added or moved in that struct has to be matched in each of these
// helpers. Item is a placeholder here, as it has a meaning for lists alone. Column and Heading
// stay empty until Shown sets them.
FieldDescription Int32(std::string_view key, std::string_view help) {
  return {key, FieldType::Int32, FieldType::Int64, {}, false, Presence::Always, {}, {}, {}, help};
}

FieldDescription Int64(std::string_view key, std::string_view help) {
  return {key, FieldType::Int64, FieldType::Int64, {}, false, Presence::Always, {}, {}, {}, help};
}

FieldDescription Count(std::string_view key, std::string_view help) {
  return {key, FieldType::Count, FieldType::Int64, {}, false, Presence::Always, {}, {}, {}, help};
}

FieldDescription Flag(std::string_view key, std::string_view help) {
  return {key, FieldType::Boolean, FieldType::Int64, {}, false, Presence::Always, {}, {}, {}, help};
}

FieldDescription Text(std::string_view key, std::string_view help) {
  return {key, FieldType::String, FieldType::Int64, {}, false, Presence::Always, {}, {}, {}, help};
}

// The vector is moved into the description, but its elements are still views: the texts must come
// from literals or other storage that outlives the table, not from a temporary std::string.
FieldDescription Choice(std::string_view key, std::vector<std::string_view> values,
                        std::string_view help) {
  return {key,
          FieldType::Enum,
          FieldType::Int64,
          {},
          false,
          Presence::Always,
          {},
          {},
          std::move(values),
          help};
}

// `of` is the Name of another result and is kept as text without a check. CsvHeaderOf passes it to
// DescriptionOf when it expands the field, and a name that is not in the table throws there.
FieldDescription RecordOf(std::string_view key, std::string_view of, std::string_view help) {
  return {key, FieldType::Record, FieldType::Int64, of, false, Presence::Always, {}, {}, {}, help};
}

// `of` matters when `item` is Record. Lists of plain values pass {} for it, as Finding's Tags does
// with Count items.
FieldDescription ListOf(std::string_view key, FieldType item, std::string_view of,
                        std::string_view help) {
  return {key, FieldType::List, item, of, false, Presence::Always, {}, {}, {}, help};
}

// As an example of the coding FieldType::Packed describes, the column 5, 7, 4 has the differences
// 5, 2, -3, which zig-zag to 10, 4, 5 and are written "KEF". A first value of 20 becomes 40, which
// needs two digits: 8 plus the continuation 32, then 1, giving "oB".
FieldDescription PackedColumn(std::string_view key, std::string_view help) {
  return {key, FieldType::Packed, FieldType::Int64, {}, false, Presence::Always, {}, {}, {}, help};
}

// Takes the field by value and returns the changed copy, so calls can be nested around any of the
// makers above. Nullable and Shown set different members, so either may be the outer one.
FieldDescription Nullable(FieldDescription field) {
  field.Nullable = true;
  return field;
}

// Overwrites both texts, so passing {} also clears what an earlier call set: Entry uses that to
// reuse the SHA256 field without its column. A column name alone does not put the field in the
// CSV; its key must also be in the result's CsvOrder, and likewise in TextOrder for the text
// table.
FieldDescription Shown(FieldDescription field, std::string_view column, std::string_view heading) {
  field.Column = column;
  field.Heading = heading;
  return field;
}

// Takes whatever names CheckNames() gives, so a check listed there becomes a permitted value of
// Finding's Check with no edit here.
std::vector<std::string_view> FindingChecks() {
  std::vector<std::string_view> names = CheckNames();
  // A map that cannot be read is a finding of its own, so that a run accounts for every map.
  names.push_back("unreadable");
  return names;
}

// The kinds are listed by hand, in the order they take in Values. A new RegionKind has to be added
// here too, or the Kind of Region and Side would be described without it. The texts come from
// KindName, so the description uses the same words as other callers of it.
std::vector<std::string_view> RegionKinds() {
  std::vector<std::string_view> kinds;
  for (RegionKind kind : {RegionKind::Header, RegionKind::IndexHeader, RegionKind::TagTable,
                          RegionKind::Names, RegionKind::Meta, RegionKind::Tag}) {
    kinds.push_back(KindName(kind));
  }
  return kinds;
}

// Also a list kept by hand: an outcome left out of it would be missing from the values described
// for ExtractOutcome's Kind.
std::vector<std::string_view> OutcomeKinds() {
  std::vector<std::string_view> kinds;
  for (ExtractOutcomeKind kind :
       {ExtractOutcomeKind::Written, ExtractOutcomeKind::Exists,
        ExtractOutcomeKind::ReplacesFileWrittenThisRun, ExtractOutcomeKind::NotWithinFile,
        ExtractOutcomeKind::UnsafePlace, ExtractOutcomeKind::WriteFailed,
        ExtractOutcomeKind::Stopped}) {
    kinds.push_back(KindName(kind));
  }
  return kinds;
}

// The records' words are named once, by HeaderValues and IndexValues: their names are taken
// from records read off zeros.
template <std::size_t N>
std::vector<FieldDescription> Words(const std::array<NamedValue, N>& values) {
  // The array's length is a template parameter, so one function serves both records whatever
  // number of words each has.
  std::vector<FieldDescription> fields;
  // Only the name is kept; the value is dropped and the help is left empty. The key is a view of
  // value.Name, so the names must not live inside the header or index record, which are destroyed
  // when MakeDescriptions returns while the table lives on.
  for (const NamedValue& value : values) fields.push_back(Int32(value.Name, {}));
  return fields;
}

// The diff's results. Its CSV is one row per change under one header, CsvHeaderOf({"DiffStart",
// "TagChange", "FieldChange"}): the two maps' paths (a run compares several pairs), then a tag's
// columns, which a field's row leaves empty, then a field's, which a tag's row leaves empty.
void AddDiffDescriptions(std::vector<ResultDescription>& all) {
  const std::vector<std::string_view> verdicts = {
      "identical", "same tags and data, different layout", "different"};
  // Shared by DiffStart, DiffSummary and MapDiff, so that the key and its help are the same in all
  // three.
  const FieldDescription dataCompared =
      Flag("DataCompared", "whether the tags' data was compared (--data)");
  // The two paths have a column but no heading, and TextOrder is empty: they appear in CSV rows
  // and not as text columns. DiffVersion and DataCompared have no column, so they must stay out of
  // CsvOrder.
  all.push_back(
      {"DiffStart",
       "the first line of a diff: the two maps (diff)",
       {Count("DiffVersion", "the version of the diff's JSON: 1"),
        Shown(Text("PathA", "the first map's path, as given"), "path_a", {}),
        Shown(Text("PathB", "the second map's path, as given"), "path_b", {}), dataCompared},
       {"PathA", "PathB"}});
  // Status has a heading but no column and is left out of CsvOrder. Listing it there would add a
  // second status column to the diff's header, next to the one TagChange brings.
  all.push_back(
      {"FieldChange",
       "a header, index-header or magic field that differs between the two maps (diff)",
       // Status shares the tag rows' column, the first.
       {Shown(Choice("Status", {"H", "O"},
                     "H for a field that is not layout, O for one that follows from where "
                     "things lie"),
              {}, "Status"),
        Shown(Choice("Record", {"Header", "Index", "Magic"}, "the record the field is in"),
              "record", "Record"),
        Shown(Text("Field", "the field's name, as info names it"), "field", "Field"),
        Shown(Int64("Before", "its value in the first map"), "before", "Before"),
        Shown(Int64("After", "its value in the second map"), "after", "After"),
        Shown(Flag("Layout",
                   "true for a field that follows from where things lie (sizes, offsets, "
                   "counts, the magics)"),
              "layout", "Layout")},
       {"Record", "Field", "Before", "After", "Layout"}});
  // In CSV a tag record stands for its columns with _a (first map) or _b (second) appended,
  // the numbers among them, so the numbers are not columns of their own.
  all.push_back(
      {"TagChange",
       "a tag of the first map and its pair in the second, or a tag on one side alone (diff); "
       "in CSV each tag field is two columns, NAME_a and NAME_b (index_a, class_a, ..., "
       "index_b, class_b, ...), empty on a side that has no tag",
       {Shown(Text("Status",
                   "the letters that apply, in the order ADRKISCHO: A added, D removed, R "
                   "renamed, K class changed, I identifier changed, S resized, C data changed, "
                   "O only moved"),
              "status", "Status"),
        Nullable(Count("NumberA", "its number in the first map; null when added")),
        Nullable(Count("NumberB", "its number in the second map; null when removed")),
        Nullable(Shown(Choice("Rule", {"name", "id", "content", "position"},
                              "what paired the two tags; null when unpaired"),
                       "rule", "Rule")),
        Shown(Flag("Ambiguous",
                   "true when the key that paired the tags (or left one alone) is shared by a "
                   "different number of tags on the two sides, so the pairing is in table "
                   "order"),
              "ambiguous", "Ambiguous"),
        Shown(Flag("FolderChanged", "for R: true when the folder changed too"), "folder_changed",
              "FolderChanged"),
        Nullable(Shown(RecordOf("Before", "Tag", "the tag in the first map; null when added"), "a",
                       "A")),
        Nullable(Shown(RecordOf("After", "Tag", "the tag in the second map; null when removed"),
                       "b", "B")),
        Nullable(Shown(
            Int64("FirstDifference", "for C: the first byte of the data that differs; else null"),
            "first_difference", "FirstDifference")),
        Nullable(Shown(Int64("BytesDiffering", "for C: how many bytes differ; else null"),
                       "bytes_differing", "BytesDiffering"))},
       {"Status", "Rule", "Ambiguous", "FolderChanged", "Before", "After", "FirstDifference",
        "BytesDiffering"}});
  // Comes before DiffSummary because that result's Stat list holds these records, and the table
  // promises each record before its holders.
  all.push_back(
      {"ClassStat",
       "bytes added, removed and changed within one class (diff --stat)",
       {Shown(Text("Class", "the class code, four characters"), "class", "Class"),
        Shown(Int64("BytesAdded", "sizes of added tags, plus what resized tags grew by"),
              "bytes_added", "Added"),
        Shown(Int64("BytesRemoved", "sizes of removed tags, plus what resized tags shrank by"),
              "bytes_removed", "Removed"),
        Shown(Int64("BytesChanged",
                    "bytes that differ in tags whose data changed at the same "
                    "size (with --data)"),
              "bytes_changed", "Changed")},
       {"Class", "BytesAdded", "BytesRemoved", "BytesChanged"},
       {"Class", "BytesAdded", "BytesRemoved", "BytesChanged"}});
  // Has neither a CSV nor a text order. Passing this name to CsvHeaderOf is allowed and simply
  // adds no column.
  all.push_back(
      {"DiffSummary",
       "the last line of a diff: each kind of change counted, listed or not, and the verdict",
       {Count("Added", "tags added (A)"), Count("Removed", "tags removed (D)"),
        Count("Renamed", "tags renamed (R)"), Count("ClassChanged", "tags whose class changed (K)"),
        Count("IdentifierChanged", "tags whose identifier changed (I)"),
        Count("Resized", "tags resized (S)"),
        Count("DataChanged", "tags whose data changed at the same size (C)"),
        Count("HeaderChanged", "header fields that are not layout and differ (H)"),
        Count("OnlyMoved", "tags whose offset or table position alone changed (O)"),
        Count("Ambiguous", "pairs and unpaired tags marked ambiguous"),
        Count("FilteredOut", "changes not listed because of the filters"),
        Choice("Verdict", verdicts, "the verdict on the two maps"), dataCompared,
        ListOf("Stat", FieldType::Record, "ClassStat",
               "per class code, the bytes added, removed and changed (--stat); else []")}});
  // The whole diff as a single record, with the field changes and tag changes in separate lists.
  // Outputs does not name it: the JSON output is described as separate lines, which use the same
  // FieldChange, TagChange and DiffSummary. It is pushed last here because it holds those three.
  all.push_back(
      {"MapDiff",
       "what changed from one map to another",
       {Text("PathA", "the first map's path, as given"),
        Text("PathB", "the second map's path, as given"), dataCompared,
        ListOf("Fields", FieldType::Record, "FieldChange",
               "the header, index-header and magic fields listed, in the records' order"),
        ListOf("Tags", FieldType::Record, "TagChange",
               "the tag changes listed: the first map's tags in table order, then the added "
               "ones in the second's"),
        RecordOf("Summary", "DiffSummary", "every kind of change counted, and the verdict")}});
}

// Results are appended in dependency order, so a new record kind belongs above the first result
// that refers to it. This runs while the static in Descriptions is being initialised, so nothing
// called from here may call Descriptions or DescriptionOf: entering that initialisation again is
// undefined behaviour.
std::vector<ResultDescription> MakeDescriptions() {
  // The two records are constructed just to ask HeaderValues and IndexValues for their names, so
  // the numbers read are of no interest and the magics are not used again below. One header's
  // length of zeros serves as the file for both.
  MemoryStream zeros(std::vector<std::uint8_t>(MapFormat::kHeaderBytes, 0));
  BinaryReader br(zeros);
  const MapHeaderInfo header(br);
  std::int32_t primaryMagic = 0;
  std::int32_t secondaryMagic = 0;
  const MapIndexHeaderInfo index(br, primaryMagic, secondaryMagic, 0, 0);
  // Reused by each result that names the map. It carries no column, so TagList wraps it in Shown
  // to give it "path".
  FieldDescription filePath = Text("FilePath", "the map's path as given");
  // Written out in full because the helpers fix When at Always, and this is the one field of the
  // table that depends on hashes being asked for. Tag and Entry both take a copy.
  FieldDescription sha256 =
      Nullable(Shown({"SHA256",
                      FieldType::Digest,
                      FieldType::Int64,
                      {},
                      false,
                      Presence::WithHashes,
                      {},
                      {},
                      {},
                      "the SHA-256 of the tag's data; null when the data is not within the file"},
                     "sha256", "SHA256"));
  std::vector<ResultDescription> all;
  all.push_back({"Header", "the file header's words", Words(HeaderValues(header))});
  all.push_back({"Index", "the index header's words", Words(IndexValues(index))});
  // The three orders are independent: JSON follows Fields, CSV puts Name before SHA256, and text
  // puts Name last. A field added to Fields reaches JSON alone until its key is put in the other
  // two lists. The CSV columns here also serve the diff, where they gain _a or _b, so renaming one
  // changes both headers.
  all.push_back(
      {"Tag",
       "a tag: its entry in the table, its number and where its data lies",
       {Shown(Count("Number", "the tag's number in the whole table"), "index", "#"),
        Shown(Int32("Identifier", "the tag's identifier"), "identifier", "Identifier"),
        Shown(Int32("Offset", "the stored offset of the tag's data"), "offset", "Offset"),
        Shown(Int32("Size", "the size of the tag's data"), "size", "Size"),
        Shown(Text("Class", "the class code, four characters"), "class", "Class"),
        Nullable(Shown(Text("Name", "the tag's name; null when it has none"), "name", "Name")),
        Shown(Int64("FileOffset", "where the tag's data lies in the file"), "file_offset",
              "FileOffset"),
        sha256},
       {"Number", "Class", "Identifier", "Offset", "FileOffset", "Size", "Name", "SHA256"},
       {"Number", "Class", "Identifier", "Offset", "FileOffset", "Size", "SHA256", "Name"}});
  // dump shows the table as the file holds it: each entry at its number, its stored values.
  all.push_back(
      {"Entry",
       "one entry of the tag table as the file holds it (dump)",
       {Int32("Identifier", "the tag's identifier"),
        Int32("Offset", "the stored offset of the tag's data"),
        Int32("Size", "the size of the tag's data"),
        Text("Class", "the class code, four characters"),
        Nullable(Text("Name", "the tag's name; null when it has none")), Shown(sha256, {}, {})}});
  // Kept in a variable because dump starts as a copy of it: a field added here appears in Info and
  // in Dump, ahead of Dump's Objects.
  std::vector<FieldDescription> info = {
      filePath, Int32("PrimaryMagic", "the translation constant of the index header's locations"),
      Int32("SecondaryMagic", "the translation constant of the tags' stored offsets"),
      RecordOf("Header", "Header", "the file header"),
      RecordOf("Index", "Index", "the index header")};
  all.push_back({"Info", "a map's header, index header and magics (info)", info});
  std::vector<FieldDescription> dump = info;
  dump.push_back(ListOf("Objects", FieldType::Record, "Entry", "every entry of the table"));
  all.push_back({"Dump", "a map's records and its whole tag table (dump)", dump});
  // CsvOrder holds the path alone, as the tags' columns come from Tag. CsvHeaderOf("TagList",
  // "Tag", false) gives "path,index,class,identifier,offset,file_offset,size,name" and a line
  // feed.
  all.push_back({"TagList",
                 "a map's tags, as selected (tags)",
                 {Shown(filePath, "path", {}),
                  Int32("SecondaryMagic", "the translation constant of the tags' stored offsets"),
                  ListOf("Objects", FieldType::Record, "Tag", "the tags selected, in table order")},
                 {"FilePath"}});
  // Must be the last result pushed before PageFinding is made, since that copies all.back().
  // Offset uses null for an unknown place because 0 is a real byte offset.
  all.push_back(
      {"Finding",
       "one thing wrong with a map (check)",
       {filePath, Choice("Check", FindingChecks(), "the check's name"),
        Choice("Severity", {SeverityName(Severity::Error), SeverityName(Severity::Warning)},
               "how sure the check is that the map is wrong"),
        Nullable(Int64("Offset", "the byte offset it concerns; null when none is known")),
        Text("Message", "what is wrong, in plain words"),
        ListOf("Tags", FieldType::Count, {}, "the tags it concerns, in the order Message names"),
        Count("Omitted",
              "for the finding that stands for the rest of its check: how many are "
              "not listed; else 0")}});
  // The page's findings say which of their tags each is about, as the page cannot always tell
  // from the offset (a table's entries are not all 16 bytes).
  ResultDescription pageFinding = all.back();
  // The name and help are replaced and the other fields are inherited, so a field added to Finding
  // reaches the page as well. Working on a copy keeps Finding itself unchanged.
  pageFinding.Name = "PageFinding";
  pageFinding.Help = "one thing wrong with a map, and the tag it is about (the report page)";
  pageFinding.Fields.push_back(
      Nullable(Count("Subject",
                     "the tag of Tags whose entry, then whose data, holds Offset (the one tag when "
                     "there is one); null when none does")));
  all.push_back(std::move(pageFinding));
  all.push_back({"CheckSummary",
                 "a map's count of findings (check)",
                 {filePath, Count("Errors", "findings that are errors, listed or not"),
                  Count("Warnings", "findings that are warnings, listed or not")}});
  // Unreadable maps are counted in WithErrors too, so the two must not be added. With 5 maps, 2
  // with errors (1 of them unreadable) and 1 with warnings only, 5 - 2 - 1 = 2 maps have neither.
  all.push_back({"CheckTotals",
                 "the maps of a run of check, counted (check, more than one map)",
                 {Count("Maps", "maps checked"),
                  Count("WithErrors", "maps with an error, the unreadable ones included"),
                  Count("WithWarningsOnly", "maps with warnings and no error"),
                  Count("Unreadable", "maps that could not be read")}});
  // Has headings but no CSV columns. Number and Name have no heading either and are absent from
  // TextOrder, so they show up in JSON without being text columns of their own.
  all.push_back(
      {"Region",
       "a part of the file the reader consumed",
       {Shown(Choice("Kind", RegionKinds(), "what the region is"), {}, "Region"),
        Shown(Int64("Start", "its first byte"), {}, "Start"),
        Shown(Int64("Length", "its length in bytes"), {}, "Length"),
        Nullable(Count("Number", "the tag's number; null for a region that is not a tag's")),
        Nullable(Text("Name", "the tag's name; null when it has none or it is not a tag's"))},
       {},
       {"Kind", "Start", "Length"}});
  // Gaps and overlaps are rows of the region table in text, under the same headings.
  all.push_back({"Gap",
                 "bytes of the file no region covers",
                 {Shown(Int64("Start", "its first byte"), {}, "Start"),
                  Shown(Int64("Length", "its length in bytes"), {}, "Length")},
                 {},
                 {"Start", "Length"}});
  // A reduced Region: it tells which region is meant, while the bytes shared are given once, by
  // the Overlap that holds it.
  all.push_back(
      {"Side",
       "one of the two regions of an overlap",
       {Choice("Kind", RegionKinds(), "what the region is"),
        Nullable(Count("Number", "the tag's number; null for a region that is not a tag's"))}});
  // First and Second are left out of TextOrder and have no heading; the row shares just the Start
  // and Length columns with Region and Gap.
  all.push_back({"Overlap",
                 "bytes two regions both cover",
                 {Shown(Int64("Start", "its first byte"), {}, "Start"),
                  Shown(Int64("Length", "its length in bytes"), {}, "Length"),
                  RecordOf("First", "Side", "the region that starts first"),
                  RecordOf("Second", "Side", "the other region")},
                 {},
                 {"Start", "Length"}});
  all.push_back(
      {"Layout",
       "where each region of a map lies, its gaps and overlaps (layout)",
       {filePath, Int64("FileLength", "the file's length in bytes"),
        ListOf("Regions", FieldType::Record, "Region", "every region, tags' included, in order"),
        ListOf("Gaps", FieldType::Record, "Gap", "the gaps, in order"),
        ListOf("Overlaps", FieldType::Record, "Overlap", "the overlaps listed, in order"),
        Count("OverlapsOmitted", "overlapping pairs of tags not listed; 0 when none")}});
  all.push_back({"ManifestLine",
                 "a file extract wrote (extract --format json)",
                 {Count("Number", "the tag's number"), Text("Class", "the class code"),
                  Nullable(Text("Name", "the tag's name; null when it has none")),
                  Text("Path", "the file's place under the output folder, with / between folders"),
                  Int32("Size", "the bytes written")}});
  // Message is not nullable: success is told by an empty text, so a consumer should test for that
  // and not for null.
  all.push_back(
      {"ExtractOutcome",
       "what became of one tag of an extraction",
       {Count("Number", "the tag's number"), Choice("Kind", OutcomeKinds(), "what became of it"),
        Text("Path", "the file's place under the output folder"), Int32("Size", "the tag's size"),
        Text("Message", "why it was not written; empty when it was")}});
  // Stored by column, so entry n of each column and list belongs to tag n and all must have the
  // same length. Class and Folder hold places in PageData's Classes and Folders, so this record
  // cannot be read without the one around it. FileOffset has no column, since it can be worked out
  // from Offset.
  all.push_back(
      {"PageTags",
       "the tag table in columns, one per field, a tag's values at its number; a tag's "
       "FileOffset is its Offset less SecondaryMagic, wrapping around in 32 bits",
       {PackedColumn("Class", "the class code's place in Classes"),
        PackedColumn("Identifier", "the identifier"), PackedColumn("Offset", "the stored offset"),
        PackedColumn("Size", "the size"),
        PackedColumn("Folder", "the folder extract puts it in (0: the top)"),
        PackedColumn("InFolder",
                     "1 when Name is what follows the folders' names, 0 when it is the whole name"),
        ListOf("Name", FieldType::String, {}, "the name, or what follows its folders"),
        ListOf("File", FieldType::StringOrZero, {},
               "the file's name in its folder; 0 when it is the name's last part and the "
               "class")}});
  all.push_back(
      {"ReadFailure",
       "why a map's table of contents could not be read, and where the reading stopped",
       {Text("Message", "the error, as the tool prints it"),
        Nullable(Int64("Offset", "the byte offset it stopped at; null when none is known"))}});
  // Unreadable, Header and Index are nullable so that a map whose reading failed part way still
  // fills a record of the same shape. Findings holds PageFinding, not Finding, and Structure
  // leaves out the tag regions that Layout's Regions includes.
  all.push_back(
      {"PageData",
       "everything the report page shows of a map",
       {filePath,
        Text("AbsolutePath",
             "the map's path made absolute, so that a copied command works from any folder"),
        Int64("FileLength", "the file's length in bytes"),
        Nullable(RecordOf("Unreadable", "ReadFailure",
                          "why the table could not be read, the rest then holding what was "
                          "read before; null for a map that was read")),
        Int32("PrimaryMagic", "the translation constant of the index header's locations"),
        Int32("SecondaryMagic", "the translation constant of the tags' stored offsets"),
        Nullable(RecordOf("Header", "Header", "the file header; null when it was not read")),
        Nullable(RecordOf("Index", "Index", "the index header; null when it was not read")),
        ListOf("Findings", FieldType::Record, "PageFinding", "what check finds"),
        Count("Errors", "findings that are errors, listed or not"),
        Count("Warnings", "findings that are warnings, listed or not"),
        ListOf("Structure", FieldType::Record, "Region", "the regions that are not tags'"),
        ListOf("Gaps", FieldType::Record, "Gap", "the gaps, in order"),
        ListOf("Overlaps", FieldType::Record, "Overlap", "the overlaps listed, in order"),
        Count("OverlapsOmitted", "overlapping pairs of tags not listed; 0 when none"),
        ListOf("Classes", FieldType::String, {}, "every class code, once"),
        RecordOf("Tags", "PageTags", "the tag table"),
        ListOf("Folders", FieldType::FolderEntry, {}, "the folders extract makes, from number 1"),
        PackedColumn("NameOrder",
                     "the tags' numbers in the order of their names' bytes, ties in table "
                     "order")}});
  // Appended after the rest because TagChange holds Tag records, which must already be in the
  // list.
  AddDiffDescriptions(all);
  return all;
}

// Used for the error texts: {"PathA", "PathB"} becomes "PathA, PathB", and an empty list gives an
// empty string.
std::string Listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

}  // namespace

// Compares keys exactly, case included, and returns a reference into this object's own Fields. It
// stays good while that vector is unchanged, which for results in the static table means as long
// as the table exists.
const FieldDescription& ResultDescription::Field(std::string_view key) const {
  for (const FieldDescription& field : Fields) {
    if (field.Key == key) return field;
  }
  // The keys are gathered only after the search has failed, so a successful lookup allocates
  // nothing.
  std::vector<std::string_view> keys;
  for (const FieldDescription& field : Fields) keys.push_back(field.Key);
  throw ArgumentError(std::string(Name) + " has no field \"" + std::string(key) +
                      "\"; its fields: " + Listed(keys));
}

// Makes the same comparison as Field, so a key for which this is true can be passed to Field
// without an ArgumentError.
bool ResultDescription::Has(std::string_view key) const noexcept {
  for (const FieldDescription& field : Fields) {
    if (field.Key == key) return true;
  }
  return false;
}

const std::vector<ResultDescription>& Descriptions() {
  // The language makes one thread run the initialiser while others wait, so no lock is needed. If
  // MakeDescriptions throws, the static stays uninitialised and the next call tries again.
  static const std::vector<ResultDescription> kAll = MakeDescriptions();
  return kAll;
}

// Returns the first match, so names must be unique: a second result of the same name could not be
// reached. The reference points into the static table and needs no copy.
const ResultDescription& DescriptionOf(std::string_view name) {
  for (const ResultDescription& result : Descriptions()) {
    if (result.Name == name) return result;
  }
  std::vector<std::string_view> names;
  for (const ResultDescription& result : Descriptions()) names.push_back(result.Name);
  throw ArgumentError("no result is named \"" + std::string(name) +
                      "\"; the results: " + Listed(names));
}

const std::vector<OutputDescription>& Outputs() {
  // The result names are plain texts that nothing here checks against Descriptions, so renaming a
  // result means changing it in this list as well. Records nested in a result, such as ClassStat
  // in DiffSummary, are not listed, as they are reached through Of.
  static const std::vector<OutputDescription> kAll = {
      {"tags", "quorvel tags --format json: one line per map", {"TagList"}},
      {"dump", "quorvel dump --format json: one line per map", {"Dump"}},
      {"info", "quorvel info --format json: one line per map", {"Info"}},
      {"check",
       "quorvel check --format json: a line per finding, then the map's count; the run's "
       "totals last when more than one map was checked",
       {"Finding", "CheckSummary", "CheckTotals"}},
      {"layout", "quorvel layout --format json: one line per map", {"Layout"}},
      {"manifest", "quorvel extract --format json: one line per file written", {"ManifestLine"}},
      {"report-data", "the data block of the page quorvel report writes", {"PageData"}},
      {"diff",
       "quorvel diff --format json: a first line naming the maps, a line per change, then "
       "the summary",
       {"DiffStart", "FieldChange", "TagChange", "DiffSummary"}},
  };
  return kAll;
}

std::string CsvHeaderOf(std::string_view outer, std::string_view inner, bool hashes) {
  // The braces select the overload that takes a list. The list's backing array lives until the
  // call has returned, which is long enough because the result is a string of its own.
  return CsvHeaderOf({outer, inner}, hashes);
}

// For {"DiffStart", "TagChange", "FieldChange"} without hashes the header starts
// path_a,path_b,status,rule,ambiguous,folder_changed, goes on with index_a to name_a and index_b
// to name_b, then first_difference,bytes_differing, and ends with
// record,field,before,after,layout: 27 columns. With hashes it has 29, as sha256_a and sha256_b
// are added.
std::string CsvHeaderOf(std::initializer_list<std::string_view> results, bool hashes) {
  std::string header;
  for (std::string_view name : results) {
    const ResultDescription& result = DescriptionOf(name);
    for (std::string_view key : result.CsvOrder) {
      const FieldDescription& field = result.Field(key);
      if (field.When == Presence::WithHashes && !hashes) continue;
      if (field.Type != FieldType::Record) {
        // The test looks at the whole header and not at this result's part, so the comma is also
        // right between results and after a result that gave no columns.
        if (!header.empty()) header += ',';
        header += field.Column;
        continue;
      }
      // Goes one level down only. A record field inside this record's CsvOrder would be written as
      // a single column, not expanded again.
      const ResultDescription& record = DescriptionOf(field.Of);
      for (std::string_view held : record.CsvOrder) {
        const FieldDescription& each = record.Field(held);
        // The test is needed again here: Before and After are present at all times, while the
        // SHA256 inside their Tag is there only with hashes.
        if (each.When == Presence::WithHashes && !hashes) continue;
        if (!header.empty()) header += ',';
        // The outer field's Column serves as a suffix: Tag's "index" under Before, whose column is
        // "a", gives "index_a".
        header += std::string(each.Column) + "_" + std::string(field.Column);
      }
    }
  }
  header += '\n';
  return header;
}

std::string_view TypeName(FieldType type) noexcept {
  // There is no default case, which lets a compiler that checks switches over enums point out a
  // FieldType without a text.
  switch (type) {
    case FieldType::Int32:
      return "int32";
    case FieldType::Int64:
      return "int64";
    case FieldType::Count:
      return "count";
    case FieldType::String:
      return "string";
    case FieldType::Digest:
      return "digest";
    case FieldType::Enum:
      return "enum";
    case FieldType::Record:
      return "record";
    case FieldType::List:
      return "list";
    case FieldType::StringOrZero:
      return "string-or-zero";
    case FieldType::FolderEntry:
      return "folder-entry";
    case FieldType::Boolean:
      return "boolean";
    case FieldType::Packed:
      return "packed";
  }
  // Reached for a value that is none of the cases above, such as an integer cast to FieldType; the
  // function is noexcept, so it answers with a text instead of throwing.
  return "unknown";
}

std::string_view PresenceName(Presence when) noexcept {
  // Anything other than WithHashes is reported as "always", so a further Presence value needs its
  // own case here.
  return when == Presence::WithHashes ? "with-hashes" : "always";
}

}  // namespace Quorvel
