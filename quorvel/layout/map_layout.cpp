#include "quorvel/layout/map_layout.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "quorvel/data/map_file.hpp"
#include "quorvel/data/tag_data.hpp"
#include "quorvel/error.hpp"
#include "quorvel/internal/interruption_countdown.hpp"
#include "quorvel/io/internal/utf8.hpp"
#include "quorvel/map/format.hpp"
#include "quorvel/map/internal/wrapping.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

namespace {

using MapFormat::kHeaderBytes;
using MapFormat::kIndexHeaderBytes;

// A NUL can stand in a class code, which has four characters whatever they are, though never
// in a name, which it ends. C1 and the bidirectional controls count too: shown raw they steer
// a terminal or reverse the text around a name.
bool IsControl(char32_t c) { return IsHiddenControl(c); }

// What is wrong with bytes[0, size) as text: nothing, ill-formed UTF-8, or a control character.
enum class TextFault { None, IllFormed, Control };
TextFault Check(const std::uint8_t* bytes, std::size_t size) {
  // Names are almost always ASCII: then only a control character can be wrong, a byte below
  // 0x20 or 0x7F, looked for eight bytes at a time (a byte x < n when (x - n) & ~x has its
  // high bit, exact for bytes below 0x80).
  if (internal::IsAscii(bytes, size)) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      std::uint64_t del = word ^ (kOnes * 0x7F);
      if ((((word - kOnes * 0x20) & ~word) | ((del - kOnes) & ~del)) & kHighBits) {
        return TextFault::Control;
      }
    }
    for (; i < size; ++i) {
      if (IsControl(bytes[i])) return TextFault::Control;
    }
    return TextFault::None;
  }
  TextFault fault = TextFault::None;
  for (std::size_t i = 0; i < size;) {
    internal::DecodedChar decoded = internal::DecodeUtf8(bytes + i, size - i);
    // A U+FFFD that is not the three bytes EF BF BD stands for ill-formed bytes.
    bool wellFormedReplacement = decoded.Length == 3 && bytes[i] == 0xEF;
    if (decoded.Value == internal::kReplacementCharacter && !wellFormedReplacement) {
      return TextFault::IllFormed;
    }
    if (IsControl(decoded.Value)) fault = TextFault::Control;
    i += decoded.Length;
  }
  return fault;
}

// Byte ranges asked for in increasing order, read a window at a time: a million names that
// are not ASCII cost a few hundred reads rather than a million.
class Window {
 public:
  explicit Window(Stream& stream) : stream_(stream), length_(stream.Length()) {}

  const std::uint8_t* Bytes(std::int64_t start, std::size_t size) {
    if (start < start_ || start - start_ + static_cast<std::int64_t>(size) >
                              static_cast<std::int64_t>(bytes_.size())) {
      // As much as the stream holds from `start`, up to a window; never less than asked for,
      // so that a range past the end fails as a read of it would.
      std::int64_t left = std::max<std::int64_t>(length_ - start, 0);
      std::size_t want = std::max(size, static_cast<std::size_t>(std::min(left, kBytes)));
      bytes_.resize(want);
      start_ = start;
      stream_.ReadAt(start, bytes_.data(), want);
    }
    return bytes_.data() + (start - start_);
  }

 private:
  static constexpr std::int64_t kBytes = 256 * 1024;
  Stream& stream_;
  std::int64_t length_;
  std::int64_t start_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// What is wrong with a text the reader decoded from bytes[start, end) of the stream. An ASCII
// text was those very bytes (ill-formed bytes decode to U+FFFD), so only a text that is not
// ASCII needs its bytes read again, at the place the reading recorded.
// The bytes of an ill-formed text are kept in `illFormed`.
TextFault CheckText(Window& window, std::string_view decoded, std::int64_t start, std::int64_t end,
                    std::string* illFormed) {
  const auto* text = reinterpret_cast<const std::uint8_t*>(decoded.data());
  if (internal::IsAscii(text, decoded.size())) return Check(text, decoded.size());
  auto size = static_cast<std::size_t>(end - start);
  const std::uint8_t* raw = window.Bytes(start, size);
  TextFault fault = Check(raw, size);
  if (fault == TextFault::IllFormed && illFormed != nullptr)
    illFormed->assign(reinterpret_cast<const char*>(raw), size);
  return fault;
}

// What is wrong with text `i`, whose bytes are [start, end) of the stream, noted in `layout`.
void NoteBadText(Window& window, std::string_view text, std::size_t i, std::int64_t start,
                 std::int64_t end, bool inName, MapLayout& layout) {
  std::string raw;
  TextFault fault = CheckText(window, text, start, end, &raw);
  if (fault == TextFault::IllFormed) {
    (inName ? layout.IllFormedNames : layout.IllFormedClasses).emplace(i, std::move(raw));
  }
  if (fault != TextFault::None) {
    layout.BadTexts.push_back({i, inName, start, fault == TextFault::IllFormed});
  }
}

}  // namespace

const char* KindName(RegionKind kind) {
  switch (kind) {
    case RegionKind::Header:
      return "header";
    case RegionKind::IndexHeader:
      return "index-header";
    case RegionKind::TagTable:
      return "tag-table";
    case RegionKind::Names:
      return "names";
    case RegionKind::Meta:
      return "meta";
    case RegionKind::Tag:
      break;
  }
  return "tag";
}

namespace {

std::atomic<std::uint64_t> gLastIdentity{0};

bool IsAsciiText(std::string_view text) {
  return internal::IsAscii(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

std::int64_t EntryOffsetTable::operator[](std::size_t number) const {
  if (number >= count_) throw TagNumberError(number, count_, path_);
  auto after = std::lower_bound(longer_.begin(), longer_.end(), number,
                                [](const std::pair<std::size_t, std::int64_t>& entry,
                                   std::size_t n) { return entry.first < n; });
  std::int64_t shift = after == longer_.begin() ? 0 : std::prev(after)->second;
  return first_ + MapFormat::kEntryBytes * static_cast<std::int64_t>(number) + shift;
}

std::int64_t EntryOffsetTable::End() const noexcept {
  std::int64_t shift = longer_.empty() ? 0 : longer_.back().second;
  return first_ + MapFormat::kEntryBytes * static_cast<std::int64_t>(count_) + shift;
}

MapLayout::MapLayout(const Map& map, std::shared_ptr<const Map> owned)
    : Contents(map), owned_(std::move(owned)), identity_(++gLastIdentity) {}

Region MapLayout::TagRegion(std::size_t number) const {
  if (number >= TagCount()) throw TagNumberError(number, TagCount(), Contents.FilePath);
  return {RegionKind::Tag, static_cast<std::uint32_t>(number),
          MapFormat::FileOffsetOf(Contents.Objects.Offset[number], Contents.SecondaryMagic),
          Contents.Objects.Size[number]};
}

// Works a layout out from a table already read and the stream it was read from.
class LayoutReader {
 public:
  static MapLayout Read(const Map& map, std::shared_ptr<const Map> owned, Stream& stream,
                        std::int64_t fileLength) {
    MapLayout layout(map, std::move(owned));
    layout.FileLength = fileLength;
    std::size_t count = map.Objects.Name.size();
    BinaryReader br(stream);

    // Each entry 16 bytes after the one before, unless its class code is not ASCII: then its
    // characters are decoded again, as the reader did, to find where it ended. Each text is
    // checked as its place is found: a class code's bytes end where the entry's three words
    // begin, a name's at its NUL. Nothing is kept per tag.
    constexpr std::int64_t kWordBytes = MapFormat::kEntryBytes - MapFormat::kClassChars;
    Window window(stream);
    EntryOffsetTable& entries = layout.EntryOffsets;
    entries.path_ = map.FilePath;
    entries.first_ = map.Index.TagsOffset;
    entries.count_ = count;
    std::int64_t at = map.Index.TagsOffset;
    internal::InterruptionCountdown poll;
    for (std::size_t i = 0; i < count; ++i) {
      poll.Step();
      std::int64_t start = at;
      std::string_view code = map.Objects.Class[i];
      if (code.size() == MapFormat::kClassChars && IsAsciiText(code)) {
        at += MapFormat::kEntryBytes;
      } else {
        stream.SetPosition(at);
        char32_t chars[MapFormat::kClassChars];
        br.ReadChars(chars, MapFormat::kClassChars);
        at = stream.Position() + kWordBytes;
        entries.longer_.emplace_back(
            i, at - entries.first_ - MapFormat::kEntryBytes * static_cast<std::int64_t>(i + 1));
      }
      NoteBadText(window, code, i, start, at - kWordBytes, false, layout);
    }
    std::int64_t entriesEnd = at;

    // Names back to back: an ASCII name is its bytes and a NUL; another is read again to
    // its NUL.
    at = map.Header.FileTableOffset;
    for (std::size_t i = 0; i < count; ++i) {
      poll.Step();
      std::int64_t start = at;
      std::string_view name = map.Objects.Name[i];
      if (IsAsciiText(name)) {
        at += static_cast<std::int64_t>(name.size()) + 1;
      } else {
        stream.SetPosition(at);
        br.ReadNulTerminatedString();
        at = stream.Position();
      }
      NoteBadText(window, name, i, start, at - 1, true, layout);
    }
    std::int64_t namesEnd = at;

    // With no entries, the reader takes only the word at TagsOffset + 8.
    std::int64_t tableStart =
        count == 0 ? std::int64_t{map.Index.TagsOffset} + 8 : map.Index.TagsOffset;
    std::int64_t tableEnd = count == 0 ? std::int64_t{map.Index.TagsOffset} + 12 : entriesEnd;

    // As every FileOffset, wrapped to 32 bits: the first tag, whose stored offset defines the
    // secondary magic, then always starts where the meta region does.
    std::int64_t metaStart = internal::WrappingAdd(map.Header.IndexOffset, map.Header.MetaStart);
    layout.Structure = {
        {RegionKind::Header, 0, 0, kHeaderBytes},
        {RegionKind::IndexHeader, 0, map.Header.IndexOffset, kIndexHeaderBytes},
        {RegionKind::TagTable, 0, tableStart, tableEnd - tableStart},
        {RegionKind::Names, 0, map.Header.FileTableOffset, namesEnd - map.Header.FileTableOffset},
        {RegionKind::Meta, 0, metaStart, std::max<std::int64_t>(map.Header.MetaSize, 0)},
    };
    return layout;
  }
};

MapLayout ReadLayout(const MapFile& file) {
  file.CheckUnchanged();
  std::unique_ptr<Stream> stream = file.OpenStream();
  return LayoutReader::Read(file.Contents(), nullptr, *stream, file.Length());
}

MapLayout ReadLayout(const std::string& path) {
  FileStream stream(path, FileMode::Open, FileAccess::Read);
  return ReadLayout(stream, path);
}

MapLayout ReadLayout(Stream& stream, const std::string& path) {
  BinaryReader br(stream);
  auto map = std::make_shared<const Map>(path, br);
  const Map& contents = *map;
  return LayoutReader::Read(contents, std::move(map), stream, stream.Length());
}

}  // namespace Quorvel
