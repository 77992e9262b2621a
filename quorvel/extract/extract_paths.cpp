#include "quorvel/extract/extract_paths.hpp"

#include "quorvel/extract/internal/case_folding.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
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
  std::string stem(component.substr(0, component.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
      stem == "CONOUT$") {
    return true;
  }
  if (stem.size() < 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) {
    return false;
  }
  std::string_view digit = std::string_view(stem).substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xc2\xb9" ||
         digit == "\xc2\xb2" || digit == "\xc2\xb3";
}

// One component: the name part encoded, cut (a unit at a time) until it fits in 255 bytes
// with `suffix` (".CLASS", "~N" or both) after it and the `_` a reserved name gets before it.
std::string Component(std::string_view namePart, std::string_view suffix) {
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

// What earlier tags made in one folder, by case-folded name. Folders are nodes of one array,
// children by index, so that a tree of any depth is built and torn down without recursion.
struct FolderNode {
  std::map<std::string, std::size_t> Folders;  // folded name: the child's node
  std::map<std::string, bool> Files;
};

std::vector<std::string_view> NameComponents(std::string_view name) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      std::string_view part = name.substr(start, i - start);
      if (!part.empty() && part != "." && part != "..") components.push_back(part);
      start = i + 1;
    }
  }
  return components;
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
  std::vector<FolderNode> nodes(1);
  for (std::size_t tag = 0; tag < objects.Name.size(); ++tag) {
    const std::string number = std::to_string(tag);
    const std::string clash = "~" + number;
    std::vector<std::string_view> components = NameComponents(objects.Name[tag]);
    std::string fileStem;
    if (components.empty()) {
      components = {"_unnamed"};
      fileStem = number;
    } else {
      fileStem = std::string(components.back());
      components.pop_back();
    }

    std::size_t folder = 0;
    for (std::string_view part : components) {
      std::string name = Component(part, "");
      // A file of that name is there already: this folder is another.
      for (int k = 1; nodes[folder].Files.count(Folded(name)) > 0; ++k) {
        name = Component(part, k == 1 ? clash : clash + "-" + std::to_string(k));
      }
      std::string key = Folded(name);
      auto found = nodes[folder].Folders.find(key);
      if (found == nodes[folder].Folders.end()) {
        std::size_t child = nodes.size();
        folders_.push_back({folder, name, folders_[folder].Depth + 1});
        nodes.emplace_back();
        found = nodes[folder].Folders.emplace(key, child).first;
      }
      folder = found->second;
    }

    std::string extension = Extension(objects.Class[tag]);
    std::string file = Component(fileStem, extension);
    FolderNode& node = nodes[folder];
    for (int k = 1;; ++k) {
      std::string key = Folded(file);
      if (node.Files.count(key) == 0 && node.Folders.count(key) == 0) break;
      std::string suffix = (k == 1 ? clash : clash + "-" + std::to_string(k)) + extension;
      file = Component(fileStem, suffix);
    }
    node.Files[Folded(file)] = true;
    paths_.push_back({folder, std::move(file)});
  }
}

}  // namespace Quorvel
