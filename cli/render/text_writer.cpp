// Aligned columns for a person to read: a summary block per map, then the tag table; a blank
// line between maps (the Framing's).
#include <algorithm>

#include "cli/render/writer.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

constexpr std::string_view kAbsentName = "(no name)";
constexpr std::size_t kNameColumn = 28;
constexpr std::size_t kInt32Width = 11;  // "-2147483648"
constexpr std::size_t kDigestWidth = 64;
constexpr std::string_view kNoDigest = "(data not within the file)";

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

  void Tag(const TagRow& row, const std::optional<Sha256Digest>& hash) override {
    out_.Write("  ");
    out_.WriteDecimal(static_cast<std::int64_t>(row.Number), numberWidth_);
    out_.Write("  ");
    WriteVisible(out_, row.Class);
    out_.WritePadding(classWidth_ - std::min(classWidth_, VisibleWidth(row.Class)) + 2);
    out_.WriteHex32(static_cast<std::uint32_t>(row.Identifier));
    out_.Write("  ");
    out_.WriteHex32(static_cast<std::uint32_t>(row.Offset));
    out_.Write("  ");
    out_.WriteHex32(static_cast<std::uint32_t>(row.FileOffset));
    out_.Write("  ");
    out_.WriteDecimal(row.Size, sizeWidth_);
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

  void BeginTable(const Map& map) {
    const MapObjectInfo& objects = map.Objects;
    std::size_t count = objects.Name.size();
    numberWidth_ = std::max<std::size_t>(
        1, DecimalWidth(count == 0 ? 0 : static_cast<std::int64_t>(count - 1)));
    classWidth_ = 5;
    sizeWidth_ = 4;
    for (std::size_t i = 0; i < count; ++i) {
      classWidth_ = std::max(classWidth_, VisibleWidth(objects.Class[i]));
      sizeWidth_ = std::max(sizeWidth_, DecimalWidth(objects.Size[i]));
    }
    if (sections_.Summary) out_.Put('\n');
    out_.Write("  ");
    Padded(1, numberWidth_);
    out_.Write("#  Class");
    out_.WritePadding(classWidth_ - 5 + 2);
    out_.Write("Identifier  Offset      FileOffset  ");
    Padded(4, sizeWidth_);
    out_.Write("Size  ");
    if (hashes_) {
      out_.Write("SHA256");
      Padded(6, kDigestWidth + 2);
    }
    out_.Write("Name\n");
  }

  Output& out_;
  Sections sections_;
  bool hashes_;
  std::size_t numberWidth_ = 1;
  std::size_t classWidth_ = 5;
  std::size_t sizeWidth_ = 4;
};

}  // namespace

std::unique_ptr<Writer> MakeTextWriter(Output& out, Sections sections, bool hashes) {
  return std::make_unique<TextWriter>(out, sections, hashes);
}

}  // namespace cli
}  // namespace Quorvel
