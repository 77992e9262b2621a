#include "quorvel/extract/extract_paths.hpp"

#include "quorvel/data/map_file.hpp"
#include "quorvel/extract/internal/case_folding.hpp"
#include "quorvel/extract/internal/name_table.hpp"
#include "quorvel/internal/interruption_countdown.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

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

std::string Extension(std::string_view code) {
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

// From how many tags the parts of the tree are made on several threads: below it, starting
// them costs more than they save.
constexpr std::size_t kTagsForThreads = 50000;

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

// One tag's name taken apart: the folders it names and the stem of its file.
struct NameParts {
  std::vector<std::string_view> Folders;
  std::string_view FileStem;
  std::string Number;  // the stem of a tag without a name
  bool Named = false;
};

void SplitName(std::string_view name, std::size_t tag, NameParts& parts) {
  NameComponents(name, parts.Folders);
  parts.Named = !parts.Folders.empty();
  if (parts.Named) {
    parts.FileStem = parts.Folders.back();
    parts.Folders.pop_back();
  } else {
    parts.Folders.push_back("_unnamed");
    parts.Number = std::to_string(tag);
    parts.FileStem = parts.Number;
  }
}

// How many folders the name asks for: its components less the file. Counted before anything
// is made for it, so that a name too deep costs nothing but this pass over its bytes.
std::size_t FolderDepth(std::string_view name) {
  std::size_t components = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      std::string_view part = name.substr(start, i - start);
      if (!part.empty() && part != "." && part != "..") ++components;
      start = i + 1;
    }
  }
  return components == 0 ? 1 : components - 1;  // no component: _unnamed/N
}

// The name's components, up to two: as many as NameComponents() finds, no more, for what
// lies right in the output folder.
std::size_t FirstComponents(std::string_view name, std::string_view& first) {
  std::size_t found = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      std::string_view part = name.substr(start, i - start);
      if (!part.empty() && part != "." && part != "..") {
        if (found++ == 1) return 2;
        first = part;
      }
      start = i + 1;
    }
  }
  return found;
}

// "~N" (then "~N-2", ...): what the k-th clash of tag N adds to a name.
std::string ClashSuffix(std::size_t tag, int k) {
  return "~" + std::to_string(tag) + (k == 1 ? "" : "-" + std::to_string(k));
}

// Part of the folder tree: a folder (its root: local number 0, or its number in the tree when
// the part's folders go straight into the tree's) and everything below it, with the names
// every folder holds. The tags below one folder right under the output folder meet no tag
// below another, so each such folder's part is made on its own, on any thread.
class TreePart {
 public:
  // The entries: a file a tag, and folders, about half as many. The walks: about a folder
  // each; the table grows for a part of more.
  explicit TreePart(std::size_t tags) : entries_(tags * 3 / 2 + 16), walked_(tags / 2 + 16) {
    own_.push_back({0, 0, {}});
  }
  // A part whose folders go straight into the tree's, `root` its top folder there: its folder
  // numbers are then the tree's own.
  TreePart(std::size_t tags, internal::Blocks<ExtractPaths::FolderEntry>& tree, std::uint32_t root)
      : entries_(tags * 3 / 2 + 16), walked_(tags / 2 + 16), tree_(&tree), root_(root) {}

  // The folder `part` names in `folder`, made when missing; a file of that name there makes it
  // another folder, with `tag`'s clash suffix (and `clashed` set).
  std::uint32_t FolderIn(std::uint32_t folder, std::string_view part, std::size_t tag,
                         bool& clashed) {
    std::string name = Component(part, "");
    std::string key = Folded(name);
    for (int k = 1;; ++k) {
      const std::uint32_t* found = entries_.Find(folder, key);
      if (!found) {
        auto child = static_cast<std::uint32_t>(FolderCount());
        std::uint32_t depth = At(folder).Depth + 1;
        if (tree_) {
          tree_->push_back({folder, depth, files_.Add(name)});
        } else {
          own_.push_back({folder, depth, files_.Add(name)});
        }
        entries_.Add(folder, key, child);
        return child;
      }
      if (*found != kIsFile) return *found;
      clashed = true;
      name = Component(part, ClashSuffix(tag, k));
      key = Folded(name);
    }
  }

  // Walks `parts.Folders` from `first` down from this part's root, then places the file.
  // A walk that met no clash always leads to the same folder, since a name once given in a
  // folder keeps it: such walks are remembered by the name's bytes up to the end of their
  // last folder, so that each tag walks only the folders no earlier name had.
  internal::PlacedTag Place(std::string_view name, const NameParts& parts, std::size_t first,
                            std::size_t tag, bool clashed, const std::string& extension) {
    auto prefix = [&](std::size_t count) {
      const std::string_view& last = parts.Folders[count - 1];
      return name.substr(0, static_cast<std::size_t>(last.data() + last.size() - name.data()));
    };
    std::uint32_t folder = root_;
    std::size_t done = first;
    if (parts.Named && !clashed) {
      // The whole run of folders, then its first few folders from the deepest.
      std::size_t count = parts.Folders.size();
      while (count > first) {
        if (const std::uint32_t* found = walked_.Find(0, prefix(count))) {
          folder = *found;
          done = count;
          break;
        }
        count = std::min(count - 1, kRememberedDepth);
      }
    }
    for (std::size_t at = done; at < parts.Folders.size(); ++at) {
      folder = FolderIn(folder, parts.Folders[at], tag, clashed);
      bool remembered = at + 1 <= kRememberedDepth || at + 1 == parts.Folders.size();
      if (parts.Named && !clashed && remembered) walked_.Add(0, prefix(at + 1), folder);
    }
    std::string file = Component(parts.FileStem, extension);
    std::string key = Folded(file);
    for (int k = 1; entries_.Find(folder, key); ++k) {
      file = Component(parts.FileStem, ClashSuffix(tag, k) + extension);
      key = Folded(file);
    }
    entries_.Add(folder, key, kIsFile);
    return {files_.Add(file).data(), folder, static_cast<std::uint32_t>(file.size())};
  }

  std::vector<ExtractPaths::FolderEntry>& Folders() { return own_; }
  // The bytes of the file names Place() gave out.
  internal::TextChunks& Files() { return files_; }

  // Once every tag of the part is placed, only its folders are needed: a part of a few names
  // thousands of folders deep holds tables as big as its folders.
  void Finished() {
    entries_ = internal::NameTable(0);
    walked_ = internal::NameTable(0);
  }

 private:
  const ExtractPaths::FolderEntry& At(std::size_t folder) const {
    return tree_ ? (*tree_)[folder] : own_[folder];
  }
  std::size_t FolderCount() const { return tree_ ? tree_->size() : own_.size(); }

  std::vector<ExtractPaths::FolderEntry> own_;  // when not the tree's
  internal::NameTable entries_;
  internal::NameTable walked_;
  internal::TextChunks files_;
  internal::Blocks<ExtractPaths::FolderEntry>* tree_ = nullptr;
  std::uint32_t root_ = 0;  // this part's top folder
};

// The extension of each tag's class code, made once a code.
class Extensions {
 public:
  const std::string& Of(std::string_view code) {
    if (code != lastCode_) {  // tags of one class often follow each other
      lastCode_ = code;
      last_ = Extension(code);
    }
    return last_;
  }

 private:
  std::string lastCode_ = std::string(1, '\0');
  std::string last_;
};

// The tags below each top folder, in table order, as a list through their places, which
// hold nothing else until they are placed: no array a tag beside them (a map may have as many
// top folders as tags, and a million tags).
class TagsByTop {
 public:
  // Past a folder's last tag (a tag count is at most 2^31 - 1).
  static constexpr std::uint32_t kEnd = 0x7FFFFFFF;
  // Set in a link when the tag's top folder took a clash suffix.
  static constexpr std::uint32_t kClashed = 0x80000000;

  // `paths`: a tag to place below top folder F holds F as its Folder and, as its Length, 1
  // when the folder's name clashed; the others hold Folder 0. `folders`: the top folders, the
  // root among them. Each tag to place is then linked to the next of its folder.
  TagsByTop(std::vector<internal::PlacedTag>& paths, std::size_t folders)
      : first_(folders, kEnd), count_(folders, 0) {
    for (std::size_t tag = paths.size(); tag-- > 0;) {
      internal::PlacedTag& placed = paths[tag];
      if (placed.Folder == 0) continue;
      placed.Length = first_[placed.Folder] | (placed.Length != 0 ? kClashed : 0);
      first_[placed.Folder] = static_cast<std::uint32_t>(tag);
      ++count_[placed.Folder];
    }
  }
  std::size_t size() const { return first_.size(); }
  // How many tags lie below `folder`.
  std::size_t Count(std::size_t folder) const { return count_[folder]; }
  // Its first tag, or kEnd.
  std::uint32_t First(std::size_t folder) const { return first_[folder]; }

 private:
  std::vector<std::uint32_t> first_;
  std::vector<std::uint32_t> count_;
};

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
  return joined.append((*this)[tag].File);
}

ExtractPaths::ExtractPaths(const MapFile& file, std::size_t threads)
    : ExtractPaths(file.Contents().Objects, threads) {
  identity_ = file.Identity();
}

ExtractPaths::ExtractPaths(const MapObjectInfo& objects, std::size_t threads) {
  const std::size_t count = objects.Name.size();
  paths_.resize(count);
  // First, in table order, what lies right in the output folder: files, and the folders each
  // tag's path starts with. Then the tags below each of those folders, a folder's part at a
  // time (on threads of their own when there are many), and last the parts' folders numbered
  // one after the other. The numbers do not depend on the threads.
  // The top part's folders go straight into the tree: they are its first ones.
  folders_.push_back({0, 0, {}});
  TreePart top(1024, folders_, 0);  // grows as it needs: few names lie right in the output folder
  {
    NameParts parts;
    Extensions extensions;
    internal::NameTable walkedTop(1024);
    internal::InterruptionCountdown poll;
    for (std::size_t tag = 0; tag < count; ++tag) {
      poll.Step();
      std::string_view name = objects.Name[tag];
      std::string_view first;
      std::size_t components = FirstComponents(name, first);
      if (components == 2) {
        std::size_t depth = FolderDepth(name);
        if (depth > kMaxFolderDepth) {  // refused: no folder of it is made, and no name taken
          paths_[tag].Length = static_cast<std::uint32_t>(
              std::min<std::size_t>(depth, std::numeric_limits<std::uint32_t>::max()));
          continue;
        }
      }
      if (components == 1) {  // a file right in the output folder
        SplitName(name, tag, parts);
        paths_[tag] = top.Place(name, parts, 0, tag, false, extensions.Of(objects.Class[tag]));
        continue;
      }
      bool named = components > 0;
      if (!named) first = "_unnamed";
      const std::uint32_t* known = named ? walkedTop.Find(0, first) : nullptr;
      bool clashed = false;
      std::uint32_t folder = known ? *known : top.FolderIn(0, first, tag, clashed);
      if (!known && !clashed && named) walkedTop.Add(0, first, folder);
      paths_[tag] = {nullptr, folder, clashed ? 1u : 0u};  // to place below `folder`
    }
  }
  top.Finished();
  if (count < kTagsForThreads) threads = 1;
  threads = std::max<std::size_t>(1, std::min(threads, folders_.size()));
  // On several threads the parts' folders are numbered once all are made, by each tag's top
  // folder (0: placed already); on one, every part goes straight into the tree.
  std::vector<std::uint32_t> topOf;
  if (threads > 1) {
    topOf.resize(count);
    for (std::size_t tag = 0; tag < count; ++tag) topOf[tag] = paths_[tag].Folder;
  }
  const TagsByTop below(paths_, folders_.size());

  std::vector<std::unique_ptr<TreePart>> parts(below.size());
  // On one thread a part's folders go straight into the tree (`direct`); on several, each part
  // has its own, joined to the tree's once all are made.
  std::vector<std::uint8_t> direct(below.size(), 0);
  auto makePart = [&](std::size_t folder) {
    parts[folder] = direct[folder] ? std::make_unique<TreePart>(below.Count(folder), folders_,
                                                                static_cast<std::uint32_t>(folder))
                                   : std::make_unique<TreePart>(below.Count(folder));
    NameParts split;
    Extensions extensions;
    // On the calling thread, what an Interruption throws is a failure of work() below: the
    // helpers stop, and it is raised once they are done. None is called on theirs.
    internal::InterruptionCountdown poll;
    for (std::uint32_t tag = below.First(folder); tag != TagsByTop::kEnd;) {
      poll.Step();
      const std::uint32_t link = paths_[tag].Length;  // read before the place is made
      std::string_view name = objects.Name[tag];
      SplitName(name, tag, split);
      paths_[tag] = parts[folder]->Place(name, split, 1, tag, (link & TagsByTop::kClashed) != 0,
                                         extensions.Of(objects.Class[tag]));
      tag = link & ~TagsByTop::kClashed;
    }
    parts[folder]->Finished();
  };
  std::atomic<std::size_t> next{1};
  std::exception_ptr failure;  // the first (memory running out), raised once all are done
  std::mutex failureLock;
  auto work = [&] {
    try {
      for (std::size_t folder; (folder = next++) < below.size();) {
        if (below.Count(folder) != 0) makePart(folder);
      }
    } catch (...) {
      std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      next = below.size();
    }
  };
  std::vector<std::uint32_t> base(below.size(), 0);  // where a part's own folders start, less 1
  // A part's folders join the tree's after those of the parts before it.
  auto merge = [&](std::size_t folder) {
    if (!parts[folder]) return;
    std::vector<FolderEntry>& own = parts[folder]->Folders();
    base[folder] = static_cast<std::uint32_t>(folders_.size() - 1);
    for (std::size_t local = 1; local < own.size(); ++local) {
      FolderEntry& entry = own[local];
      entry.Parent =
          entry.Parent == 0 ? static_cast<std::uint32_t>(folder) : base[folder] + entry.Parent;
      entry.Depth += 1;
      folders_.push_back(std::move(entry));
    }
    files_.Take(parts[folder]->Files());
    parts[folder].reset();
  };
  if (threads == 1) {
    for (std::size_t folder = 1; folder < below.size(); ++folder) {
      if (below.Count(folder) == 0) continue;
      direct[folder] = 1;
      makePart(folder);
      files_.Take(parts[folder]->Files());
      parts[folder].reset();
    }
  } else {
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those started, and this one, do the rest
      }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
    for (std::size_t folder = 1; folder < below.size(); ++folder) merge(folder);
    for (std::size_t tag = 0; tag < count; ++tag) {
      std::uint32_t folder = topOf[tag];
      if (folder == 0 || direct[folder]) continue;
      std::uint32_t local = paths_[tag].Folder;
      paths_[tag].Folder = local == 0 ? folder : base[folder] + local;
    }
  }
  files_.Take(top.Files());
}

}  // namespace Quorvel
