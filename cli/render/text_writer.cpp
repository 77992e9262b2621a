// Aligned columns for a person to read: a summary block per map, then the tag table; a blank
// line between maps (the Framing's).
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "cli/render/writer.hpp"
#include "quorvel/describe/descriptions.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

constexpr std::string_view kAbsentName = "(no name)";
constexpr std::size_t kNameColumn = 28;
constexpr std::size_t kInt32Width = 11;  // "-2147483648"
constexpr std::size_t kDigestWidth = 64;
constexpr std::string_view kNoDigest = "(data not within the file)";

constexpr std::size_t kHex32Width = 10;  // "0x" and eight digits

// One column of the tag table.
struct Column {
  TagField Field;
  std::string_view Heading;
  std::size_t Width;
  bool Right;  // numbers are aligned to the right, text to the left
};

// The order Tag() writes the columns in.
constexpr TagField kRowOrder[] = {TagField::Number, TagField::Class,      TagField::Identifier,
                                  TagField::Offset, TagField::FileOffset, TagField::Size,
                                  TagField::Sha256, TagField::Name};

class TextWriter final : public Writer {
 public:
  TextWriter(Output& out, Sections sections, bool hashes)
      : out_(out), sections_(sections), hashes_(hashes) {}

  void BeginMap(const Map& map) override {
    WriteVisible(out_, map.FilePath);
    out_.Put('\n');
    if (sections_.Summary) WriteSummary(map);
    if (sections_.Tags) BeginTable(map);
  }

  // Written straight through, in the order kRowOrder says; the columns' widths and headings
  // are the description's (a loop over the columns took 6% more time on 1M tags).
  void Tag(const TagRow& row, const std::optional<Sha256Digest>& hash) override {
    out_.Write("  ");
    out_.WriteDecimal(static_cast<std::int64_t>(row.Number), columns_[0].Width);
    out_.Write("  ");
    WriteVisible(out_, row.Class);
    out_.WritePadding(columns_[1].Width - std::min(columns_[1].Width, VisibleWidth(row.Class)) + 2);
    out_.WriteHex32(static_cast<std::uint32_t>(row.Identifier));
    out_.Write("  ");
    out_.WriteHex32(static_cast<std::uint32_t>(row.Offset));
    out_.Write("  ");
    out_.WriteHex32(static_cast<std::uint32_t>(row.FileOffset));
    out_.Write("  ");
    out_.WriteDecimal(row.Size, columns_[5].Width);
    out_.Write("  ");
    if (hashes_) {
      if (hash) {
        out_.Write(DigestHex(*hash));
      } else {
        out_.Write(kNoDigest);
        Padded(kNoDigest.size(), kDigestWidth);
      }
      out_.Write("  ");
    }
    if (row.Name.empty()) {
      out_.Write(kAbsentName);
    } else {
      WriteVisible(out_, row.Name);
    }
    out_.Put('\n');
  }

  void EndMap() override {}

 private:
  void Padded(std::size_t width, std::size_t columnWidth) {
    out_.WritePadding(columnWidth - std::min(width, columnWidth));
  }

  void Value(std::string_view indent, const NamedValue& v) {
    out_.Write(indent);
    out_.Write(v.Name);
    Padded(indent.size() + std::string_view(v.Name).size(), kNameColumn);
    out_.WriteDecimal(v.Value, kInt32Width);
    out_.Write("  ");
    out_.WriteHex32(static_cast<std::uint32_t>(v.Value));
    out_.Put('\n');
  }

  void WriteSummary(const Map& map) {
    Value("  ", {"PrimaryMagic", map.PrimaryMagic});
    Value("  ", {"SecondaryMagic", map.SecondaryMagic});
    out_.Write("  Tags");
    Padded(6, kNameColumn);
    out_.WriteDecimal(static_cast<std::int64_t>(map.Objects.Name.size()), kInt32Width);
    out_.Write("\n  Header\n");
    for (const NamedValue& v : HeaderValues(map.Header)) Value("    ", v);
    out_.Write("  Index\n");
    for (const NamedValue& v : IndexValues(map.Index)) Value("    ", v);
  }

  // The columns in the order the tag's description gives them, each as wide as its heading
  // and its widest value in the map.
  void BeginTable(const Map& map) {
    const MapObjectInfo& objects = map.Objects;
    const std::size_t count = objects.Name.size();
    const ResultDescription& tag = DescriptionOf("Tag");
    columns_.clear();
    for (std::string_view key : tag.TextOrder) {
      const FieldDescription& field = tag.Field(key);
      if (field.When == Presence::WithHashes && !hashes_) continue;
      Column column{TagFieldOf(key), field.Heading, field.Heading.size(), false};
      switch (column.Field) {
        case TagField::Number:
          column.Right = true;
          column.Width = std::max(
              column.Width, DecimalWidth(count == 0 ? 0 : static_cast<std::int64_t>(count - 1)));
          break;
        case TagField::Size:
          column.Right = true;
          for (std::size_t i = 0; i < count; ++i) {
            column.Width = std::max(column.Width, DecimalWidth(objects.Size[i]));
          }
          break;
        case TagField::Class:
          for (std::size_t i = 0; i < count; ++i) {
            column.Width = std::max(column.Width, VisibleWidth(objects.Class[i]));
          }
          break;
        case TagField::Identifier:
        case TagField::Offset:
        case TagField::FileOffset:
          column.Width = std::max<std::size_t>(column.Width, kHex32Width);
          break;
        case TagField::Sha256:
          column.Width = std::max(column.Width, kDigestWidth);
          break;
        case TagField::Name:
          // Only ever last: no name is padded.
          break;
      }
      columns_.push_back(column);
    }
    // A column the description moves or adds is one this writer does not write yet.
    std::vector<TagField> order;
    for (const Column& column : columns_) order.push_back(column.Field);
    std::vector<TagField> expected(std::begin(kRowOrder), std::end(kRowOrder));
    if (!hashes_) expected.erase(std::find(expected.begin(), expected.end(), TagField::Sha256));
    if (order != expected) {
      throw std::logic_error("the text writer's columns are not the tag's description's");
    }
    if (sections_.Summary) out_.Put('\n');
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const Column& column = columns_[i];
      out_.Write("  ");
      if (column.Right) Padded(column.Heading.size(), column.Width);
      out_.Write(column.Heading);
      if (!column.Right && i + 1 < columns_.size()) Padded(column.Heading.size(), column.Width);
    }
    out_.Put('\n');
  }

  Output& out_;
  Sections sections_;
  bool hashes_;
  std::vector<Column> columns_;
};

}  // namespace

std::unique_ptr<Writer> MakeTextWriter(Output& out, Sections sections, bool hashes) {
  return std::make_unique<TextWriter>(out, sections, hashes);
}

}  // namespace cli
}  // namespace Quorvel
