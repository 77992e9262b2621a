#include "quorvel/layout/map_layout.hpp"

#include <algorithm>
#include <cstring>

#include "quorvel/data/tag_data.hpp"
#include "quorvel/io/internal/utf8.hpp"
#include "quorvel/map/format.hpp"

namespace Quorvel {

namespace {

using MapFormat::kClassChars;
using MapFormat::kEntryBytes;
using MapFormat::kHeaderBytes;
using MapFormat::kIndexHeaderBytes;

bool IsControl(char32_t c) { return (c >= 0x01 && c <= 0x1F) || c == 0x7F; }

// What is wrong with bytes[0, size) as text: nothing, ill-formed UTF-8, or a control character.
enum class TextFault { None, IllFormed, Control };
TextFault Check(const std::uint8_t* bytes, std::size_t size) {
  // Names are almost always ASCII: then only a control character can be wrong.
  if (internal::IsAscii(bytes, size)) {
    for (std::size_t i = 0; i < size; ++i) {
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

bool AllAsciiCodes(const MapObjectInfo& objects) {
  for (const std::string& code : objects.Class) {
    if (code.size() != kClassChars) return false;
    for (char c : code) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
  }
  return true;
}

// The entries again, through the reader, for where each starts and its class code's bytes.
std::int64_t ReadEntries(BinaryReader& br, const MapObjectInfo& objects, std::int32_t tagsOffset,
                         MapLayout& layout) {
  Stream& stream = br.BaseStream();
  std::size_t count = objects.Class.size();
  layout.EntryOffsets.reserve(count);
  if (AllAsciiCodes(objects)) {
    for (std::size_t i = 0; i < count; ++i) {
      std::int64_t entry = tagsOffset + kEntryBytes * static_cast<std::int64_t>(i);
      layout.EntryOffsets.push_back(entry);
      for (char c : objects.Class[i]) {
        if (IsControl(static_cast<unsigned char>(c))) {
          layout.BadTexts.push_back({i, false, entry, false});
          break;
        }
      }
    }
    return tagsOffset + kEntryBytes * static_cast<std::int64_t>(count);
  }
  stream.SetPosition(tagsOffset);
  for (std::size_t i = 0; i < count; ++i) {
    std::int64_t entry = stream.Position();
    layout.EntryOffsets.push_back(entry);
    char32_t code[kClassChars];
    br.ReadChars(code, kClassChars);
    std::int64_t codeEnd = stream.Position();
    auto codeBytes = static_cast<std::size_t>(codeEnd - entry);
    std::vector<std::uint8_t> raw(codeBytes);
    stream.SetPosition(entry);
    stream.Read(raw.data(), codeBytes);
    if (TextFault fault = Check(raw.data(), raw.size()); fault != TextFault::None) {
      layout.BadTexts.push_back({i, false, entry, fault == TextFault::IllFormed});
    }
    stream.SetPosition(codeEnd + 12);
  }
  return stream.Position();
}

// The names' own bytes, a block at a time: where each name starts, and what is wrong with it.
// A name is checked where it lies in the block; only one cut by the block's end is copied.
void ScanNames(Stream& stream, std::int32_t fileTableOffset, std::int64_t namesEnd,
               std::size_t count, MapLayout& layout) {
  stream.SetPosition(fileTableOffset);
  std::vector<std::uint8_t> carried;  // the start of a name the last block cut
  std::int64_t nameStart = fileTableOffset;
  std::size_t number = 0;
  std::vector<std::uint8_t> block(1 << 16);
  auto check = [&](const std::uint8_t* bytes, std::size_t size) {
    if (TextFault fault = Check(bytes, size); fault != TextFault::None) {
      layout.BadTexts.push_back({number, true, nameStart, fault == TextFault::IllFormed});
    }
    ++number;
  };
  while (stream.Position() < namesEnd && number < count) {
    std::int64_t blockStart = stream.Position();
    auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), namesEnd - blockStart));
    std::size_t got = stream.Read(block.data(), wanted);
    if (got == 0) break;
    const std::uint8_t* at = block.data();
    const std::uint8_t* end = at + got;
    while (at < end && number < count) {
      const auto* nul =
          static_cast<const std::uint8_t*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
      if (nul == nullptr) {
        carried.insert(carried.end(), at, end);
        break;
      }
      if (carried.empty()) {
        check(at, static_cast<std::size_t>(nul - at));
      } else {
        carried.insert(carried.end(), at, nul);
        check(carried.data(), carried.size());
        carried.clear();
      }
      at = nul + 1;
      nameStart = blockStart + (at - block.data());
    }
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

MapLayout ReadLayout(const std::string& path) {
  FileStream stream(path, FileMode::Open, FileAccess::Read);
  return ReadLayout(stream, path);
}

MapLayout ReadLayout(Stream& stream, const std::string& path) {
  BinaryReader br(stream);
  MapLayout layout{Map(path, br), 0, {}, {}, {}, {}};
  layout.FileLength = stream.Length();
  const Map& map = layout.Contents;
  std::int64_t namesEnd = stream.Position();
  std::size_t count = map.Objects.Name.size();

  std::int64_t tableEnd = count == 0 ? std::int64_t{map.Index.TagsOffset} + 12
                                     : ReadEntries(br, map.Objects, map.Index.TagsOffset, layout);
  // With no entries, the reader takes only the word at TagsOffset + 8.
  std::int64_t tableStart =
      count == 0 ? std::int64_t{map.Index.TagsOffset} + 8 : map.Index.TagsOffset;
  ScanNames(stream, map.Header.FileTableOffset, namesEnd, count, layout);

  std::int64_t metaStart = std::int64_t{map.Header.IndexOffset} + map.Header.MetaStart;
  layout.Structure = {
      {RegionKind::Header, 0, kHeaderBytes},
      {RegionKind::IndexHeader, map.Header.IndexOffset, kIndexHeaderBytes},
      {RegionKind::TagTable, tableStart, tableEnd - tableStart},
      {RegionKind::Names, map.Header.FileTableOffset, namesEnd - map.Header.FileTableOffset},
      {RegionKind::Meta, metaStart, std::max<std::int64_t>(map.Header.MetaSize, 0)},
  };
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t size = map.Objects.Size[i];
    if (size <= 0) continue;
    layout.Tags.push_back({RegionKind::Tag, FileOffsetOf(map, i), size, i});
  }
  return layout;
}

}  // namespace Quorvel
