// One diff as text (git-style lines, a summary and the verdict), JSON Lines or CSV rows. The
// JSON keys, CSV columns and table headings are made once from the descriptions.
#include "cli/render/diff_writers.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "quorvel/data/tags.hpp"
#include "quorvel/describe/descriptions.hpp"
#include "quorvel/fields/field_values.hpp"
#include "quorvel/render/json_escape.hpp"
#include "quorvel/render/json_keys.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

// The space that ends the literal also ends the \x92 escape, which would otherwise take in a hex
// digit placed right after it.
constexpr std::string_view kArrow = " \xE2\x86\x92 ";  // " → "
constexpr std::string_view kAbsentName = "(no name)";
constexpr std::string_view kStatusColumn = "    ";  // the letters, padded to four

// What a CSV column holds.
enum class CsvValue {
  PathA,
  PathB,
  Status,
  Rule,
  Ambiguous,
  FolderChanged,
  TagA,  // a field of the tag in A (Field says which)
  TagB,
  FirstDifference,
  BytesDiffering,
  Record,
  FieldName,
  Before,
  After,
  Layout,
};

// Field counts only when Value is TagA or TagB; for other columns it keeps its default and is not
// read.
struct CsvColumn {
  CsvValue Value;
  TagField Field = TagField::Number;
};

// The value a column of `result` stands for, by the key that names it.
CsvValue CsvValueOf(std::string_view result, std::string_view key) {
  // Before and After are missing here because they are whole tag records, which DiffKeys spreads
  // over several columns instead of looking them up.
  static const std::pair<std::string_view, CsvValue> kTag[] = {
      {"Status", CsvValue::Status},
      {"Rule", CsvValue::Rule},
      {"Ambiguous", CsvValue::Ambiguous},
      {"FolderChanged", CsvValue::FolderChanged},
      {"FirstDifference", CsvValue::FirstDifference},
      {"BytesDiffering", CsvValue::BytesDiffering}};
  // Status is left out, as header field rows fill the Status column that TagChange brings. A
  // FieldChange CSV order that listed Status would therefore end in the throw below.
  static const std::pair<std::string_view, CsvValue> kField[] = {{"Record", CsvValue::Record},
                                                                 {"Field", CsvValue::FieldName},
                                                                 {"Before", CsvValue::Before},
                                                                 {"After", CsvValue::After},
                                                                 {"Layout", CsvValue::Layout}};
  if (result == "DiffStart") {
    if (key == "PathA") return CsvValue::PathA;
    if (key == "PathB") return CsvValue::PathB;
  } else if (result == "TagChange") {
    for (const auto& [name, value] : kTag) {
      if (name == key) return value;
    }
  } else {
    // Any result other than the two above is looked up as a FieldChange, so a new kind of result
    // needs its own branch before this one.
    for (const auto& [name, value] : kField) {
      if (name == key) return value;
    }
  }
  // An unknown key stops the writer while its columns are being built, before a row is written, so
  // a field added to the descriptions cannot leave a column silently empty.
  throw std::logic_error("the diff's CSV writer has no column for " + std::string(result) +
                         "'s \"" + std::string(key) + "\"");
}

// The tag record's `"Key":`s in JSON, those asked for only with hashes left out; TagFieldOf()
// throws for one that no value of a tag is.
std::vector<std::string> TagRecordKeys() {
  std::vector<std::string> keys;
  for (const FieldDescription& field : DescriptionOf("Tag").Fields) {
    if (field.When == Presence::WithHashes) continue;
    TagFieldOf(field.Key);
    // The first key carries the opening brace and later ones a comma, so JsonTagRecord() only adds
    // the values and the closing brace.
    keys.push_back(std::string(keys.empty() ? "{" : ",") + "\"" + std::string(field.Key) + "\":");
  }
  return keys;
}

// The JSON vectors are read by position: JsonDiff() writes tag[3] before the rule because "Rule"
// is fourth in the list here. Reordering or inserting a key means changing the indexes there too,
// or values end up under the wrong names.
struct DiffKeys {
  std::vector<std::string> start =
      JsonKeysOf("DiffStart", "{", {"DiffVersion", "PathA", "PathB", "DataCompared"});
  std::vector<std::string> field =
      JsonKeysOf("FieldChange", "{", {"Status", "Record", "Field", "Before", "After", "Layout"});
  std::vector<std::string> tag =
      JsonKeysOf("TagChange", "{",
                 {"Status", "NumberA", "NumberB", "Rule", "Ambiguous", "FolderChanged", "Before",
                  "After", "FirstDifference", "BytesDiffering"});
  std::vector<std::string> stat =
      JsonKeysOf("ClassStat", "{", {"Class", "BytesAdded", "BytesRemoved", "BytesChanged"});
  std::vector<std::string> summary =
      JsonKeysOf("DiffSummary", "{",
                 {"Added", "Removed", "Renamed", "ClassChanged", "IdentifierChanged", "Resized",
                  "DataChanged", "HeaderChanged", "OnlyMoved", "Ambiguous", "FilteredOut",
                  "Verdict", "DataCompared", "Stat"});
  std::vector<std::string> tagRecord = TagRecordKeys();
  // Runs parallel to tagRecord: both walk the same description with the same hash test, so entry i
  // here tells which value follows key i there. A change to one filter must be made in the other.
  std::vector<TagField> tagRecordFields = [] {
    std::vector<TagField> fields;
    for (const FieldDescription& each : DescriptionOf("Tag").Fields) {
      if (each.When != Presence::WithHashes) fields.push_back(TagFieldOf(each.Key));
    }
    return fields;
  }();
  // The CSV columns: DiffStart's (the two paths), TagChange's (a tag record standing for its
  // columns, A's or B's), then FieldChange's, whose Status shares TagChange's.
  std::vector<CsvColumn> csv = [] {
    std::vector<CsvColumn> columns;
    for (std::string_view key : DescriptionOf("DiffStart").CsvOrder) {
      columns.push_back({CsvValueOf("DiffStart", key)});
    }
    const ResultDescription& change = DescriptionOf("TagChange");
    const ResultDescription& record = DescriptionOf("Tag");
    for (std::string_view key : change.CsvOrder) {
      // A record column gives way to the tag's own columns. If the tag's CSV order were Number,
      // Class, Name, then "Before" would become three TagA columns and "After" three TagB columns.
      if (change.Field(key).Type != FieldType::Record) {
        columns.push_back({CsvValueOf("TagChange", key)});
        continue;
      }
      // Every record key other than "Before" is taken as B's side.
      CsvValue side = key == "Before" ? CsvValue::TagA : CsvValue::TagB;
      for (std::string_view held : record.CsvOrder) {
        // DiffCsvHeader() asks for its names with hashes off; leaving the hash columns out here
        // keeps the values lined up with those names.
        if (record.Field(held).When == Presence::WithHashes) continue;
        columns.push_back({side, TagFieldOf(held)});
      }
    }
    for (std::string_view key : DescriptionOf("FieldChange").CsvOrder) {
      columns.push_back({CsvValueOf("FieldChange", key)});
    }
    return columns;
  }();
};

// Built on the first call and shared by the JSON and CSV writers from then on. If building throws,
// the static stays uninitialised and the next call tries again. Text output does not come through
// here.
const DiffKeys& Keys() {
  static const DiffKeys keys;
  return keys;
}

void WriteBool(Output& out, bool value) { out.Write(value ? "true" : "false"); }

// Nothing is escaped, so the text must hold no quote, backslash or control character. It serves
// status letters and the names of records, fields, rules and verdicts; tag classes and names go
// through WriteJsonString() instead.
void WriteQuoted(Output& out, std::string_view text) {
  out.Put('"');
  out.Write(text);
  out.Put('"');
}

// Tests whether a value is there, not whether it is zero: tag number 0 or a first difference at
// byte 0 is written as 0, and only an absent value becomes null.
template <typename Number>
void WriteOptional(Output& out, const std::optional<Number>& value) {
  if (value) {
    out.WriteDecimal(static_cast<std::int64_t>(*value));
  } else {
    out.Write("null");
  }
}

// Header field changes carry no status of their own, so the letter comes from Layout: O for a
// layout field, H for the others. The views point at literals and stay valid after the return.
std::string_view FieldStatus(const FieldChange& change) {
  return change.Layout ? std::string_view("O", 1) : std::string_view("H", 1);
}

// Reads the row afresh from the map, since a change holds only tag numbers. NumberA must be looked
// up in map A and NumberB in map B; swapping them would show an unrelated tag or run past the end.
std::optional<Tag> TagOf(const Map& map, const std::optional<std::size_t>& number) {
  if (!number) return std::nullopt;
  return RowOf(map, *number);
}

// ---- JSON

void JsonTagRecord(Output& out, const std::optional<Tag>& tag) {
  // The change has no tag on this side, so the whole record is null rather than an object of
  // nulls.
  if (!tag) {
    out.Write("null");
    return;
  }
  const DiffKeys& keys = Keys();
  for (std::size_t i = 0; i < keys.tagRecord.size(); ++i) {
    WriteKey(out, keys.tagRecord[i]);
    switch (keys.tagRecordFields[i]) {
      case TagField::Number:
        out.WriteDecimal(static_cast<std::int64_t>(tag->Number));
        break;
      case TagField::Identifier:
        out.WriteDecimal(tag->Identifier);
        break;
      case TagField::Offset:
        out.WriteDecimal(tag->Offset);
        break;
      case TagField::Size:
        out.WriteDecimal(tag->Size);
        break;
      case TagField::Class:
        WriteJsonString(out, tag->Class);
        break;
      case TagField::Name:
        // A tag without a name gives null here, where CSV leaves the field empty and text shows
        // kAbsentName.
        if (tag->Name.empty()) {
          out.Write("null");
        } else {
          WriteJsonString(out, tag->Name);
        }
        break;
      case TagField::FileOffset:
        out.WriteDecimal(tag->FileOffset);
        break;
      case TagField::Sha256:
        break;  // not a field of the diff's tags
    }
  }
  out.Put('}');
}

// Writes one object per line: the start, the header field changes, the tag changes, then the
// summary. The opening braces and commas come with the keys, so the code here adds only values and
// closing braces. Maps a and b must be the ones the diff was made of, as their tags are read again
// by number.
void JsonDiff(Output& out, const MapDiff& diff, const Map& a, const Map& b, bool stat) {
  const DiffKeys& keys = Keys();
  out.Write(keys.start[0]);
  out.WriteDecimal(1);
  out.Write(keys.start[1]);
  WriteJsonPath(out, diff.PathA);
  out.Write(keys.start[2]);
  WriteJsonPath(out, diff.PathB);
  out.Write(keys.start[3]);
  WriteBool(out, diff.DataCompared);
  out.Write("}\n");
  for (const FieldChange& change : diff.Fields) {
    out.Write(keys.field[0]);
    WriteQuoted(out, FieldStatus(change));
    out.Write(keys.field[1]);
    WriteQuoted(out, change.Record);
    out.Write(keys.field[2]);
    WriteQuoted(out, change.Field);
    out.Write(keys.field[3]);
    out.WriteDecimal(change.Before);
    out.Write(keys.field[4]);
    out.WriteDecimal(change.After);
    out.Write(keys.field[5]);
    WriteBool(out, change.Layout);
    out.Write("}\n");
  }
  for (const TagChange& change : diff.Tags) {
    out.Write(keys.tag[0]);
    WriteQuoted(out, change.Status);
    out.Write(keys.tag[1]);
    WriteOptional(out, change.NumberA);
    out.Write(keys.tag[2]);
    WriteOptional(out, change.NumberB);
    out.Write(keys.tag[3]);
    // Changes made without a pairing rule still write the key, so each TagChange line has the same
    // ten keys.
    if (change.Rule) {
      WriteQuoted(out, PairRuleName(*change.Rule));
    } else {
      out.Write("null");
    }
    out.Write(keys.tag[4]);
    WriteBool(out, change.Ambiguous);
    out.Write(keys.tag[5]);
    WriteBool(out, change.FolderChanged);
    out.Write(keys.tag[6]);
    JsonTagRecord(out, TagOf(a, change.NumberA));
    out.Write(keys.tag[7]);
    JsonTagRecord(out, TagOf(b, change.NumberB));
    out.Write(keys.tag[8]);
    WriteOptional(out, change.FirstDifference);
    out.Write(keys.tag[9]);
    WriteOptional(out, change.BytesDiffering);
    out.Write("}\n");
  }
  const DiffCounts& counts = diff.Counts;
  // The order must match the first eleven names of DiffKeys::summary, since value i is written
  // after key i. A count added here also shifts the fixed indexes 11 to 13 used below for Verdict,
  // DataCompared and Stat.
  const std::size_t values[] = {counts.Added,        counts.Removed,           counts.Renamed,
                                counts.ClassChanged, counts.IdentifierChanged, counts.Resized,
                                counts.DataChanged,  counts.HeaderChanged,     counts.OnlyMoved,
                                counts.Ambiguous,    diff.FilteredOut};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    out.Write(keys.summary[i]);
    out.WriteDecimal(static_cast<std::int64_t>(values[i]));
  }
  out.Write(keys.summary[11]);
  WriteQuoted(out, VerdictText(diff.Verdict));
  out.Write(keys.summary[12]);
  WriteBool(out, diff.DataCompared);
  out.Write(keys.summary[13]);
  out.Put('[');
  // Without the stat option the array is still written, as an empty one, so the summary's keys
  // stay the same either way.
  if (stat) {
    bool first = true;
    for (const ClassStat& each : diff.Stat) {
      if (!first) out.Put(',');
      first = false;
      out.Write(keys.stat[0]);
      WriteJsonString(out, each.Class);
      out.Write(keys.stat[1]);
      out.WriteDecimal(each.BytesAdded);
      out.Write(keys.stat[2]);
      out.WriteDecimal(each.BytesRemoved);
      out.Write(keys.stat[3]);
      out.WriteDecimal(each.BytesChanged);
      out.Put('}');
    }
  }
  out.Write("]}\n");
}

// ---- CSV

void CsvTagValue(Output& out, const Tag& tag, TagField field) {
  // Identifiers and offsets go out in hex here but in decimal in JsonTagRecord(); numbers and
  // sizes are decimal in both.
  switch (field) {
    case TagField::Number:
      out.WriteDecimal(static_cast<std::int64_t>(tag.Number));
      break;
    case TagField::Identifier:
      out.WriteHex32(static_cast<std::uint32_t>(tag.Identifier));
      break;
    case TagField::Offset:
      out.WriteHex32(static_cast<std::uint32_t>(tag.Offset));
      break;
    case TagField::FileOffset:
      out.WriteHex32(static_cast<std::uint32_t>(tag.FileOffset));
      break;
    case TagField::Size:
      out.WriteDecimal(tag.Size);
      break;
    case TagField::Class:
      WriteCsvField(out, tag.Class);
      break;
    case TagField::Name:
      WriteCsvField(out, tag.Name);
      break;
    case TagField::Sha256:
      break;
  }
}

// The columns that name the pair, the same in every row; false for another column.
bool WritePairColumn(Output& out, CsvValue value, const MapDiff& diff) {
  if (value == CsvValue::PathA) {
    WriteCsvField(out, diff.PathA);
  } else if (value == CsvValue::PathB) {
    WriteCsvField(out, diff.PathB);
  } else {
    return false;
  }
  return true;
}

// Header field changes and tag changes share one column list, so each row has the same number of
// fields, and columns of the other kind stay empty. The header row is not written here.
void CsvDiff(Output& out, const MapDiff& diff, const Map& a, const Map& b) {
  const std::vector<CsvColumn>& columns = Keys().csv;
  for (const FieldChange& change : diff.Fields) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // The comma goes out before the column is looked at, so a column with nothing to write still
      // holds its place. Three columns with an empty middle one give "x,,y".
      if (i > 0) out.Put(',');
      if (WritePairColumn(out, columns[i].Value, diff)) continue;
      switch (columns[i].Value) {
        case CsvValue::Status:
          out.Write(FieldStatus(change));
          break;
        case CsvValue::Record:
          WriteCsvField(out, change.Record);
          break;
        case CsvValue::FieldName:
          WriteCsvField(out, change.Field);
          break;
        case CsvValue::Before:
          out.WriteDecimal(change.Before);
          break;
        case CsvValue::After:
          out.WriteDecimal(change.After);
          break;
        case CsvValue::Layout:
          WriteBool(out, change.Layout);
          break;
        default:
          break;  // a tag's column
      }
    }
    out.Put('\n');
  }
  for (const TagChange& change : diff.Tags) {
    // Looked up once per change and not per column, as several columns read from the same tag.
    std::optional<Tag> before = TagOf(a, change.NumberA);
    std::optional<Tag> after = TagOf(b, change.NumberB);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out.Put(',');
      if (WritePairColumn(out, columns[i].Value, diff)) continue;
      switch (columns[i].Value) {
        case CsvValue::Status:
          out.Write(change.Status);
          break;
        case CsvValue::Rule:
          if (change.Rule) out.Write(PairRuleName(*change.Rule));
          break;
        case CsvValue::Ambiguous:
          WriteBool(out, change.Ambiguous);
          break;
        case CsvValue::FolderChanged:
          WriteBool(out, change.FolderChanged);
          break;
        case CsvValue::TagA:
          // With no tag in A, all the TagA columns stay empty, and likewise TagB's with no tag in
          // B.
          if (before) CsvTagValue(out, *before, columns[i].Field);
          break;
        case CsvValue::TagB:
          if (after) CsvTagValue(out, *after, columns[i].Field);
          break;
        case CsvValue::FirstDifference:
          if (change.FirstDifference) out.WriteDecimal(*change.FirstDifference);
          break;
        case CsvValue::BytesDiffering:
          if (change.BytesDiffering) out.WriteDecimal(*change.BytesDiffering);
          break;
        default:
          break;  // a header field's column
      }
    }
    out.Put('\n');
  }
}

// ---- text

void TextStatus(Output& out, std::string_view status) {
  // Short statuses are padded to four characters: one letter gets three spaces, three letters get
  // one. A status of four or more gets two, so it never runs into the text after it.
  out.Write(status);
  out.WritePadding(status.size() < kStatusColumn.size() ? kStatusColumn.size() - status.size() : 2);
}

void TextName(Output& out, std::string_view name) {
  if (name.empty()) {
    out.Write(kAbsentName);
  } else {
    WriteVisible(out, name);
  }
}

// Writes one change on one line, with the values of A first and an arrow to B's only where the two
// differ. A tag numbered 3 in A and 5 in B starts "#3 → #5", while an unchanged number is shown
// once.
void TextTag(Output& out, const TagChange& change, const Map& a, const Map& b) {
  std::optional<Tag> before = TagOf(a, change.NumberA);
  std::optional<Tag> after = TagOf(b, change.NumberB);
  // At least one side must have a tag, as after is read without a check when before is absent.
  // With both present, this is A's tag, which the arrows below start from.
  const Tag& one = before ? *before : *after;
  const bool both = before && after;
  TextStatus(out, change.Status);
  out.Put('#');
  out.WriteDecimal(static_cast<std::int64_t>(one.Number));
  if (both && after->Number != before->Number) {
    out.Write(kArrow);
    out.Put('#');
    out.WriteDecimal(static_cast<std::int64_t>(after->Number));
  }
  out.Write("  ");
  WriteVisible(out, one.Class);
  if (both && after->Class != before->Class) {
    out.Write(kArrow);
    WriteVisible(out, after->Class);
  }
  out.Write("  ");
  out.WriteHex32(static_cast<std::uint32_t>(one.Identifier));
  if (both && after->Identifier != before->Identifier) {
    out.Write(kArrow);
    out.WriteHex32(static_cast<std::uint32_t>(after->Identifier));
  }
  out.Write("  ");
  TextName(out, one.Name);
  if (both && after->Name != before->Name) {
    out.Write(kArrow);
    TextName(out, after->Name);
  }
  if (both && after->Size != before->Size) {
    out.Write("  size ");
    out.WriteDecimal(before->Size);
    out.Write(kArrow);
    out.WriteDecimal(after->Size);
  }
  // File offsets are shown only when the status holds the OnlyMoved letter; other changes say
  // nothing about a shifted position.
  if (both && change.Status.find(DiffLetter::OnlyMoved) != std::string::npos &&
      after->FileOffset != before->FileOffset) {
    out.Write("  at ");
    out.WriteHex32(static_cast<std::uint32_t>(before->FileOffset));
    out.Write(kArrow);
    out.WriteHex32(static_cast<std::uint32_t>(after->FileOffset));
  }
  if (change.FirstDifference) {
    out.Write("  data differs from byte ");
    out.WriteDecimal(*change.FirstDifference);
    // The count may be absent even when the first difference is known, and then only the position
    // is shown. With both, a line may end "data differs from byte 16 (1 byte)".
    if (change.BytesDiffering) {
      out.Write(" (");
      out.Write(Thousands(*change.BytesDiffering));
      out.Write(*change.BytesDiffering == 1 ? " byte)" : " bytes)");
    }
  }
  // Text mentions only these two rules, leaving pairs made by another rule unmarked; JSON and CSV
  // give the rule whenever there is one.
  if (change.Rule && (*change.Rule == PairRule::Identifier || *change.Rule == PairRule::Content)) {
    out.Write("  (paired by ");
    out.Write(PairRuleName(*change.Rule));
    out.Put(')');
  }
  if (change.Ambiguous) out.Write("  (ambiguous)");
  out.Put('\n');
}

void TextField(Output& out, const FieldChange& change) {
  TextStatus(out, FieldStatus(change));
  out.Write(change.Record);
  out.Put(' ');
  out.Write(change.Field);
  out.Write("  ");
  out.WriteDecimal(change.Before);
  out.Write(kArrow);
  out.WriteDecimal(change.After);
  out.Put('\n');
}

// The bytes per class, under the ClassStat description's headings.
void TextStat(Output& out, const std::vector<ClassStat>& stat) {
  const ResultDescription& described = DescriptionOf("ClassStat");
  // The first row holds the headings, so they count towards the column widths like the values do.
  // With no classes the table is the heading line alone.
  std::vector<std::vector<std::string>> cells(1);
  for (std::string_view key : described.TextOrder) {
    cells[0].emplace_back(described.Field(key).Heading);
  }
  for (const ClassStat& each : stat) {
    std::vector<std::string>& row = cells.emplace_back();
    for (std::string_view key : described.TextOrder) {
      if (key == "Class") {
        row.push_back(VisibleText(each.Class));
      } else if (key == "BytesAdded") {
        row.push_back(Thousands(each.BytesAdded));
      } else if (key == "BytesRemoved") {
        row.push_back(Thousands(each.BytesRemoved));
      } else if (key == "BytesChanged") {
        row.push_back(Thousands(each.BytesChanged));
      } else {
        // Thrown while the cells are gathered, before any of the table is written.
        throw std::logic_error("the diff's stat table has no column for \"" + std::string(key) +
                               "\"");
      }
    }
  }
  std::vector<std::size_t> widths(described.TextOrder.size(), 0);
  for (const std::vector<std::string>& row : cells) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Measured with VisibleWidth() and not by bytes, so a class name with multibyte characters
      // does not push the later columns out of line.
      widths[i] = std::max(widths[i], VisibleWidth(row[i]));
    }
  }
  for (const std::vector<std::string>& row : cells) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      out.Write("  ");
      // Strings are padded on the right and numbers on the left. In a column 8 wide, "1,200" gets
      // three spaces before it, on top of the two that separate columns.
      bool text = described.Field(described.TextOrder[i]).Type == FieldType::String;
      std::size_t pad = widths[i] - VisibleWidth(row[i]);
      if (!text) out.WritePadding(pad);
      out.Write(row[i]);
      // The last column gets no padding after it, which avoids trailing spaces.
      if (text && i + 1 < row.size()) out.WritePadding(pad);
    }
    out.Put('\n');
  }
}

// Writes two lines, the counts and the verdict. Kinds with a count of zero are left out, so 2
// added and 1 renamed give "2 added, 1 renamed".
void TextSummary(Output& out, const MapDiff& diff) {
  const DiffCounts& counts = diff.Counts;
  const std::pair<std::size_t, std::string_view> kinds[] = {
      {counts.Added, "added"},
      {counts.Removed, "removed"},
      {counts.Renamed, "renamed"},
      {counts.ClassChanged, "class changed"},
      {counts.IdentifierChanged, "identifier changed"},
      {counts.Resized, "resized"},
      {counts.DataChanged, "data changed"},
      {counts.HeaderChanged,
       counts.HeaderChanged == 1 ? "header field changed" : "header fields changed"},
      {counts.OnlyMoved, "only moved"},
      {counts.Ambiguous, "ambiguous"}};
  bool any = false;
  for (const auto& [count, words] : kinds) {
    if (count == 0) continue;
    if (any) out.Write(", ");
    any = true;
    out.Write(Thousands(static_cast<std::int64_t>(count)));
    out.Put(' ');
    out.Write(words);
  }
  // Filtered changes are not among the kinds, so a diff may read "no changes (3 filtered out)".
  if (!any) out.Write("no changes");
  if (diff.FilteredOut > 0) {
    out.Write(" (");
    out.Write(Thousands(static_cast<std::int64_t>(diff.FilteredOut)));
    out.Write(" filtered out)");
  }
  out.Put('\n');
  out.Write(VerdictText(diff.Verdict));
  if (!diff.DataCompared) out.Write(" (data not compared)");
  out.Put('\n');
}

// Header field changes come before tag changes, and the table and summary close the output. Only
// the intro and the table are optional.
void TextDiff(Output& out, const MapDiff& diff, const Map& a, const Map& b, DiffShown shown) {
  if (shown.Intro) {
    out.Write("diff ");
    WriteVisible(out, diff.PathA);
    out.Put(' ');
    WriteVisible(out, diff.PathB);
    out.Put('\n');
  }
  for (const FieldChange& change : diff.Fields) TextField(out, change);
  for (const TagChange& change : diff.Tags) TextTag(out, change, a, b);
  if (shown.Stat) TextStat(out, diff.Stat);
  TextSummary(out, diff);
}

}  // namespace

std::string Thousands(std::int64_t count) {
  // Negating the lowest 64-bit value would overflow, so one is added before negating and again
  // afterwards as unsigned. For -1234 that is 1233, then 1234.
  std::string digits = std::to_string(count < 0 ? -(count + 1) + std::uint64_t{1}
                                                : static_cast<std::uint64_t>(count));
  std::string out = count < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three. "1234567" has seven digits,
    // so commas come before index 1 (six left) and index 4 (three left), giving "1,234,567"; the i
    // > 0 test keeps "123" from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Only text uses both options: JSON takes Stat alone and CSV neither.
void WriteDiff(Output& out, Format format, const MapDiff& diff, const Map& a, const Map& b,
               DiffShown shown) {
  switch (format) {
    case Format::Json:
      JsonDiff(out, diff, a, b, shown.Stat);
      return;
    case Format::Csv:
      CsvDiff(out, diff, a, b);
      return;
    case Format::Text:
    // Svg has no writer here and comes out as text.
    case Format::Svg:
      break;
  }
  TextDiff(out, diff, a, b, shown);
}

std::string_view DiffCsvHeader() {
  // The order of the results must match the order in which DiffKeys::csv adds its columns, or the
  // names would stand over the wrong values. Built once, so the returned view stays valid between
  // calls.
  static const std::string kHeader = CsvHeaderOf({"DiffStart", "TagChange", "FieldChange"}, false);
  return kHeader;
}

}  // namespace cli
}  // namespace Quorvel
