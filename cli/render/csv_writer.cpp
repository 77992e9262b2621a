// One row per tag across all maps, under one header row (the Framing's), quoted as RFC 4180 has it
// (lines end in LF, which CSV readers take as well as CRLF).
#include <string>
#include <vector>

#include "cli/render/writer.hpp"
#include "quorvel/describe/descriptions.hpp"

namespace Quorvel {
namespace cli {

namespace {

bool NeedsQuotes(std::string_view field) {
  for (char c : field) {
    if (c == ',' || c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A tag's columns in the order its description gives them.
std::vector<TagField> ColumnsOf(bool hashes) {
  const ResultDescription& tag = DescriptionOf("Tag");
  std::vector<TagField> columns;
  for (std::string_view key : tag.CsvOrder) {
    if (tag.Field(key).When == Presence::WithHashes && !hashes) continue;
    columns.push_back(TagFieldOf(key));
  }
  return columns;
}

// Whether `columns` are the order Tag() writes straight through.
bool IsStraightOrder(const std::vector<TagField>& columns, bool hashes) {
  std::vector<TagField> straight{TagField::Number, TagField::Class,      TagField::Identifier,
                                 TagField::Offset, TagField::FileOffset, TagField::Size,
                                 TagField::Name};
  if (hashes) straight.push_back(TagField::Sha256);
  return columns == straight;
}

class CsvWriter final : public Writer {
 public:
  CsvWriter(Output& out, bool hashes)
      : out_(out), columns_(ColumnsOf(hashes)), straight_(IsStraightOrder(columns_, hashes)) {}

  void BeginMap(const Map& map) override { path_ = &map.FilePath; }

  void Tag(const TagRow& row, const std::optional<Sha256Digest>& hash) override {
    // The map's own columns (its path) first, as the header has them.
    Field(*path_);
    if (straight_) {
      // The description's order as it stands, written without a look at the list for each
      // field: a million rows are a few percent quicker so.
      out_.Put(',');
      out_.WriteDecimal(static_cast<std::int64_t>(row.Number));
      out_.Put(',');
      Field(row.Class);
      out_.Put(',');
      out_.WriteHex32(static_cast<std::uint32_t>(row.Identifier));
      out_.Put(',');
      out_.WriteHex32(static_cast<std::uint32_t>(row.Offset));
      out_.Put(',');
      out_.WriteHex32(static_cast<std::uint32_t>(row.FileOffset));
      out_.Put(',');
      out_.WriteDecimal(row.Size);
      out_.Put(',');
      Field(row.Name);
      if (columns_.back() == TagField::Sha256) {
        out_.Put(',');
        if (hash) out_.Write(DigestHex(*hash));
      }
      out_.Put('\n');
      return;
    }
    for (TagField field : columns_) {
      out_.Put(',');
      switch (field) {
        case TagField::Number:
          out_.WriteDecimal(static_cast<std::int64_t>(row.Number));
          break;
        case TagField::Identifier:
          out_.WriteHex32(static_cast<std::uint32_t>(row.Identifier));
          break;
        case TagField::Offset:
          out_.WriteHex32(static_cast<std::uint32_t>(row.Offset));
          break;
        case TagField::Size:
          out_.WriteDecimal(row.Size);
          break;
        case TagField::Class:
          Field(row.Class);
          break;
        case TagField::Name:
          Field(row.Name);
          break;
        case TagField::FileOffset:
          out_.WriteHex32(static_cast<std::uint32_t>(row.FileOffset));
          break;
        case TagField::Sha256:
          // Data not within the file: an empty field.
          if (hash) out_.Write(DigestHex(*hash));
          break;
      }
    }
    out_.Put('\n');
  }

  void EndMap() override { path_ = nullptr; }

 private:
  void Field(std::string_view field) { WriteCsvField(out_, field); }

  Output& out_;
  std::vector<TagField> columns_;
  bool straight_;  // columns_ are the order Tag() writes without the list
  const std::string* path_ = nullptr;
};

}  // namespace

void WriteCsvField(Output& out, std::string_view field) {
  if (!NeedsQuotes(field)) {
    out.Write(field);
    return;
  }
  out.Put('"');
  for (char c : field) {
    if (c == '"') out.Put('"');
    out.Put(c);
  }
  out.Put('"');
}

std::string_view CsvHeader(bool hashes) {
  static const std::string kPlain = CsvHeaderOf("TagList", "Tag", false);
  static const std::string kHashed = CsvHeaderOf("TagList", "Tag", true);
  return hashes ? kHashed : kPlain;
}

std::unique_ptr<Writer> MakeCsvWriter(Output& out, bool hashes) {
  return std::make_unique<CsvWriter>(out, hashes);
}

}  // namespace cli
}  // namespace Quorvel
