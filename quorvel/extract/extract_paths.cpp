#include "quorvel/extract/extract_paths.hpp"

#include "quorvel/extract/internal/case_folding.hpp"
#include "quorvel/extract/internal/name_table.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace Quorvel {

namespace {

constexpr std::size_t kMaxComponentBytes = 255;

bool NeedsEscape(unsigned char byte) {
  if (byte < 0x20 || byte == 0x7F) return true;
  switch (byte) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
    case '/':
    case '\\':
    case '%':
      return true;
    default:
      return false;
  }
}

// A name part as units that are never split: one UTF-8 character, or one %XX escape.
using Units = std::vector<std::string>;

std::string Escaped(unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {'%', kHex[byte >> 4], kHex[byte & 0xF]};
}

Units Encode(std::string_view text) {
  Units units;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (NeedsEscape(byte)) {
      units.push_back(Escaped(byte));
      ++i;
      continue;
    }
    std::size_t length = 1;
    while (i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
      ++length;
    units.emplace_back(text.substr(i, length));
    i += length;
  }
  return units;
}

// Windows drops a trailing dot or space from a name: it is written as an escape instead.
void EscapeTrailingDotOrSpace(Units& units) {
  if (!units.empty() && (units.back() == "." || units.back() == " ")) {
    units.back() = Escaped(static_cast<unsigned char>(units.back()[0]));
  }
}

std::size_t ByteLength(const Units& units) {
  std::size_t length = 0;
  for (const std::string& unit : units) length += unit.size();
  return length;
}

std::string Join(const Units& units) {
  std::string text;
  for (const std::string& unit : units) text += unit;
  return text;
}

// Windows opens these as devices, whatever follows the first dot and whatever spaces end the
// part before it (Windows strips them): CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM and LPT
// with a digit 1 to 9 or a superscript digit (which Windows counts as digits), in any case.
bool IsReservedOnWindows(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  // The longest reserved names are CONOUT$ and COM with a superscript digit: 7 and 5 bytes.
  if (stem.size() < 3 || stem.size() > 7) return false;
  char upper[7];
  for (std::size_t i = 0; i < stem.size(); ++i) {
    char c = stem[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::string_view name(upper, stem.size());
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
      name == "CONOUT$") {
    return true;
  }
  if (name.size() < 4 || (name.substr(0, 3) != "COM" && name.substr(0, 3) != "LPT")) {
    return false;
  }
  std::string_view digit = name.substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xc2\xb9" ||
         digit == "\xc2\xb2" || digit == "\xc2\xb3";
}

// One component: the name part encoded, cut (a unit at a time) until it fits in 255 bytes
// with `suffix` (".CLASS", "~N" or both) after it and the `_` a reserved name gets before it.
std::string Component(std::string_view namePart, std::string_view suffix) {
  // Most parts need nothing done: no escape, no trailing dot or space, short, not reserved.
  if (!namePart.empty() && namePart.size() + suffix.size() <= kMaxComponentBytes &&
      namePart.back() != '.' && namePart.back() != ' ' &&
      std::none_of(namePart.begin(), namePart.end(),
                   [](char c) { return NeedsEscape(static_cast<unsigned char>(c)); })) {
    std::string component;
    component.reserve(namePart.size() + suffix.size());
    component.append(namePart).append(suffix);
    if (!IsReservedOnWindows(component)) return component;
  }
  // Every unit takes at least one byte of the source and gives at least one, so no more than
  // the first 255 source bytes can remain: the rest (and a character cut at the end of what is
  // taken, which lies past them) is never encoded, however long the name.
  namePart = namePart.substr(0, std::min(namePart.size(), kMaxComponentBytes + 4));
  Units units = Encode(namePart);
  EscapeTrailingDotOrSpace(units);
  std::size_t length = ByteLength(units);
  std::size_t room = kMaxComponentBytes - std::min(kMaxComponentBytes, suffix.size());
  for (;;) {
    while (!units.empty() && length > room) {
      length -= units.back().size();
      units.pop_back();
      std::size_t before = units.empty() ? 0 : units.back().size();
      EscapeTrailingDotOrSpace(units);
      if (!units.empty()) length += units.back().size() - before;
    }
    std::string component = Join(units) + std::string(suffix);
    if (!IsReservedOnWindows(component)) return component;
    if (component.size() < kMaxComponentBytes || units.empty()) return "_" + component;
    room = length - 1;
  }
}

std::string Extension(const std::string& classCode) {
  std::string_view code = classCode;
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  if (code.empty()) return "";
  Units units = Encode(code);
  EscapeTrailingDotOrSpace(units);
  return "." + Join(units);
}

// Names compare after full Unicode simple case folding, on every platform: case twins get ~N
// everywhere, so the tree is the same on Linux and on Windows.
std::string Folded(const std::string& text) { return internal::CaseFolded(text); }

// What earlier tags made, by folder and case-folded name: a folder (its number) or a file.
constexpr std::uint32_t kIsFile = ~std::uint32_t{0};

// How many of a name's first folders are remembered each on its own (besides all of them): a
// name thousands of folders deep is hashed and kept a bounded number of times.
constexpr std::size_t kRememberedDepth = 8;

// The name's components, into `components` (cleared first: one vector serves every tag).
void NameComponents(std::string_view name, std::vector<std::string_view>& components) {
  components.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      std::string_view part = name.substr(start, i - start);
      if (!part.empty() && part != "." && part != "..") components.push_back(part);
      start = i + 1;
    }
  }
}

// Where the name's folders likely end (at its last separator): what the walk looks up first,
// asked of the memory ahead of time.
std::string_view LikelyFolders(std::string_view name) {
  std::size_t last = name.find_last_of("\\/");
  return last == std::string_view::npos ? std::string_view() : name.substr(0, last);
}

}  // namespace

std::vector<std::string> ExtractPaths::Components(std::size_t folder) const {
  std::vector<std::string> components(folders_[folder].Depth);
  for (std::size_t at = folder; at != 0; at = folders_[at].Parent) {
    components[folders_[at].Depth - 1] = folders_[at].Name;
  }
  return components;
}

std::string ExtractPaths::Joined(std::size_t tag) const {
  std::string joined;
  for (const std::string& folder : Components(paths_[tag].Folder)) joined += folder + "/";
  return joined + paths_[tag].File;
}

ExtractPaths::ExtractPaths(const MapObjectInfo& objects) {
  paths_.reserve(objects.Name.size());
  folders_.push_back({0, "", 0});
  internal::NameTable entries(objects.Name.size() * 3 / 2);
  // Where a name's first folders (its bytes up to the end of a component) lead. A walk down
  // the tree that met no clash always leads to the same folder, since a name once given to a
  // folder or file in a folder keeps it: such walks are remembered, so that each tag walks
  // only the folders no earlier name had.
  internal::NameTable walked(objects.Name.size());
  std::vector<std::string_view> components;
  std::string extension;
  std::string_view extensionOf;
  // The tables outgrow the caches: the slot a tag some way ahead will look up first is fetched
  // while the tags before it are done.
  constexpr std::size_t kAhead = 8;
  for (std::size_t tag = 0; tag < objects.Name.size(); ++tag) {
    if (tag + kAhead < objects.Name.size()) {
      walked.Prefetch(0, LikelyFolders(objects.Name[tag + kAhead]));
    }
    auto clash = [tag](int k) {
      return "~" + std::to_string(tag) + (k == 1 ? "" : "-" + std::to_string(k));
    };
    std::string_view tagName = objects.Name[tag];
    NameComponents(tagName, components);
    std::string number;
    std::string_view fileStem;
    bool named = !components.empty();
    if (named) {
      fileStem = components.back();
      components.pop_back();
    } else {
      components.push_back("_unnamed");
      number = std::to_string(tag);
      fileStem = number;
    }
    // The name's bytes up to the end of its first `count` components.
    auto prefix = [&](std::size_t count) {
      const std::string_view& last = components[count - 1];
      return tagName.substr(0,
                            static_cast<std::size_t>(last.data() + last.size() - tagName.data()));
    };

    std::uint32_t folder = 0;
    std::size_t done = 0;
    if (named) {
      // The whole run of folders, then its first few folders from the deepest.
      std::size_t count = components.size();
      while (count > 0) {
        if (const std::uint32_t* found = walked.Find(0, prefix(count))) {
          folder = *found;
          done = count;
          break;
        }
        count = std::min(count - 1, kRememberedDepth);
      }
    }
    bool clashed = false;
    for (std::size_t at = done; at < components.size(); ++at) {
      std::string_view part = components[at];
      std::string name = Component(part, "");
      std::string key = Folded(name);
      // A file of that name is there already: this folder is another.
      for (int k = 1;; ++k) {
        const std::uint32_t* found = entries.Find(folder, key);
        if (!found) {
          auto child = static_cast<std::uint32_t>(folders_.size());
          folders_.push_back({folder, name, folders_[folder].Depth + 1});
          entries.Add(folder, key, child);
          folder = child;
          break;
        }
        if (*found != kIsFile) {
          folder = *found;
          break;
        }
        clashed = true;
        name = Component(part, clash(k));
        key = Folded(name);
      }
      bool remembered = at + 1 <= kRememberedDepth || at + 1 == components.size();
      if (named && !clashed && remembered) walked.Add(0, prefix(at + 1), folder);
    }

    if (objects.Class[tag] != extensionOf) {  // tags of one class often follow each other
      extensionOf = objects.Class[tag];
      extension = Extension(objects.Class[tag]);
    }
    std::string file = Component(fileStem, extension);
    std::string key = Folded(file);
    for (int k = 1; entries.Find(folder, key); ++k) {
      file = Component(fileStem, clash(k) + extension);
      key = Folded(file);
    }
    entries.Add(folder, key, kIsFile);
    paths_.push_back({folder, std::move(file)});
  }
}

}  // namespace Quorvel
