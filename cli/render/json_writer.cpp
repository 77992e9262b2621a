// One compact JSON object per map, one map per line, with the library's field names as keys.
// Written straight into the output: the structure is fixed, and a general JSON writer that puts
// one character at a time took most of the time of a million-tag dump.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/render/writer.hpp"
#include "quorvel/describe/descriptions.hpp"
#include "quorvel/render/json_escape.hpp"
#include "quorvel/render/json_keys.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

// A tag's member as the description has it: `"Key":` (after a comma but for the first) and
// which of the row's values follows.
struct TagMember {
  std::string Prefix;
  TagField Field;
};

// dump shows the table's entries as stored; tags, whose list may be filtered, each tag.
std::vector<TagMember> MembersOf(Sections sections, bool hashes) {
  std::vector<TagMember> members;
  for (const FieldDescription& field : DescriptionOf(sections.Summary ? "Entry" : "Tag").Fields) {
    // Dropping the hash fields here, once, spares Tag() a test for each row.
    if (field.When == Presence::WithHashes && !hashes) continue;
    // The comma depends on what has been kept, not on the field's position, so a skipped first
    // field leaves no stray comma. A key "Size" becomes `"Size":` when first and `,"Size":` after
    // that. The key is also turned into its TagField here, so that Tag() switches on a value
    // instead of comparing strings.
    members.push_back(
        {(members.empty() ? "\"" : ",\"") + std::string(field.Key) + "\":", TagFieldOf(field.Key)});
  }
  return members;
}

// Each map is one BeginMap(), a Tag() for each row, then EndMap(), which ends the line. The pieces
// go straight to the output, so calls out of that order give broken JSON.
class JsonWriter final : public Writer {
 public:
  JsonWriter(Output& out, Sections sections, bool hashes)
      : out_(out), sections_(sections), members_(MembersOf(sections, hashes)) {}

  void BeginMap(const Map& map) override {
    out_.Write("{\"FilePath\":");
    WriteJsonString(out_, WellFormedText(map.FilePath));
    if (sections_.Summary) Member("PrimaryMagic", map.PrimaryMagic);
    Member("SecondaryMagic", map.SecondaryMagic);
    if (sections_.Summary) {
      Values("Header", HeaderValues(map.Header));
      Values("Index", IndexValues(map.Index));
    }
    // EndMap() closes this array under the same condition. Tag() doesn't test it, so rows may be
    // passed only when sections_.Tags is set.
    if (sections_.Tags) out_.Write(",\"Objects\":[");
    // One writer can serve several maps; without this reset the second map's array would begin
    // with a comma.
    firstTag_ = true;
  }

  void Tag(const TagRow& row, const std::optional<Sha256Digest>& hash) override {
    if (!firstTag_) out_.Put(',');
    out_.Put('{');
    firstTag_ = false;
    for (const TagMember& member : members_) {
      WriteKey(out_, member.Prefix);
      // The key is already written, so a TagField without a case here would leave a key with no
      // value.
      switch (member.Field) {
        case TagField::Number:
          out_.WriteDecimal(static_cast<std::int64_t>(row.Number));
          break;
        case TagField::Identifier:
          out_.WriteDecimal(row.Identifier);
          break;
        case TagField::Offset:
          out_.WriteDecimal(row.Offset);
          break;
        case TagField::Size:
          out_.WriteDecimal(row.Size);
          break;
        case TagField::Class:
          WriteJsonString(out_, row.Class);
          break;
        case TagField::Name:
          // A tag without a name gives null, not an empty string.
          if (row.Name.empty()) {
            out_.Write("null");
          } else {
            WriteJsonString(out_, row.Name);
          }
          break;
        case TagField::FileOffset:
          out_.WriteDecimal(row.FileOffset);
          break;
        case TagField::Sha256:
          // A row may come without a hash even when the key is listed; null then keeps the object
          // valid.
          if (hash) {
            out_.Put('"');
            out_.Write(DigestHex(*hash));
            out_.Put('"');
          } else {
            out_.Write("null");
          }
          break;
      }
    }
    out_.Put('}');
  }

  void EndMap() override {
    if (sections_.Tags) out_.Put(']');
    out_.Write("}\n");
  }

 private:
  // ,"name":value
  void Member(std::string_view name, std::int64_t value) {
    // The leading comma relies on FilePath having been written first. The name is not escaped, so
    // it must be plain text.
    out_.Write(",\"");
    out_.Write(name);
    out_.Write("\":");
    out_.WriteDecimal(value);
  }

  template <std::size_t N>
  void Values(std::string_view name, const std::array<NamedValue, N>& values) {
    // Like Member(), this starts with a comma; values A=1 and B=2 under the name X give
    // `,"X":{"A":1,"B":2}`.
    out_.Write(",\"");
    out_.Write(name);
    out_.Write("\":{");
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) out_.Put(',');
      out_.Put('"');
      out_.Write(values[i].Name);
      out_.Write("\":");
      out_.WriteDecimal(values[i].Value);
    }
    out_.Put('}');
  }

  // Held by reference, so the output must outlive the writer.
  Output& out_;
  Sections sections_;
  std::vector<TagMember> members_;
  bool firstTag_ = true;
};

}  // namespace

std::unique_ptr<Writer> MakeJsonWriter(Output& out, Sections sections, bool hashes) {
  return std::make_unique<JsonWriter>(out, sections, hashes);
}

// The description decides which keys appear and in what order; this function only supplies a value
// for each.
void WriteManifestLine(Output& out, const TagRow& row, std::string_view path) {
  // Built on the first call and kept, in the same order as the fields, so that index i below picks
  // a prefix and its field together. The first prefix also opens the object.
  static const std::vector<std::string> kPrefixes = [] {
    std::vector<std::string> prefixes;
    for (const FieldDescription& field : DescriptionOf("ManifestLine").Fields) {
      prefixes.push_back((prefixes.empty() ? "{\"" : ",\"") + std::string(field.Key) + "\":");
    }
    return prefixes;
  }();
  const std::vector<FieldDescription>& fields = DescriptionOf("ManifestLine").Fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out.Write(kPrefixes[i]);
    const std::string_view key = fields[i].Key;
    // This value comes from the argument rather than the row, so it is handled before the key is
    // looked up as a TagField.
    if (key == "Path") {
      WriteJsonString(out, path);
      continue;
    }
    switch (TagFieldOf(key)) {
      case TagField::Number:
        out.WriteDecimal(static_cast<std::int64_t>(row.Number));
        break;
      case TagField::Class:
        WriteJsonString(out, row.Class);
        break;
      case TagField::Name:
        if (row.Name.empty()) {
          out.Write("null");
        } else {
          WriteJsonString(out, row.Name);
        }
        break;
      case TagField::Size:
        out.WriteDecimal(row.Size);
        break;
      default:
        // A described field with no case here throws instead of leaving a key without a value. Its
        // prefix and the fields before it have been written by then.
        throw std::logic_error("the manifest has no value for \"" + std::string(key) + "\"");
    }
  }
  out.Write("}\n");
}

}  // namespace cli
}  // namespace Quorvel
