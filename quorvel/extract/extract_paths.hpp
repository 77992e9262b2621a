#ifndef QUORVEL_EXTRACT_EXTRACT_PATHS_HPP_
#define QUORVEL_EXTRACT_EXTRACT_PATHS_HPP_

#include <string>
#include <vector>

#include "quorvel/map/map.hpp"

namespace Quorvel {

// Where each tag of a map is extracted to: folders and a file name under the output folder,
// the same on every platform. Names are untrusted, so the rule leaves nothing that climbs out,
// is absolute, or cannot be a file name on Windows or Linux:
//   - the name's components (split on `\` and `/`) are folders and the last one the file, with
//     `.CLASS` after it (the class code less trailing spaces; none when nothing is left);
//     empty, `.` and `..` components are dropped; a tag with no component left, or no name,
//     goes to `_unnamed/N.CLASS`;
//   - control characters, `< > : " | ? * / \`, `%` and NUL are written `%XX`, and so is a
//     trailing dot or space of a component (of the file name: of the part before `.CLASS`);
//     a component whose part before its first dot is a name Windows reserves (CON, NUL, COM1,
//     ..., in any case) gets a leading `_`; the class code is written by the same rules;
//   - a component longer than 255 bytes is cut on a character boundary so that it fits;
//   - folder names match whatever the case of their letters (Unicode simple case folding, so
//     "É" is "é" as NTFS has it), the first spelling kept;
//   - a file that would take a path an earlier tag took (whatever the case) gets `~N` (its
//     number) before its extension, and a component that clashes with an earlier file or
//     folder (a file where a folder is needed, or the other way round) gets `~N` itself.
// Paths are given out over the whole table in table order, so a tag always gets the same path
// whichever tags are extracted.
//
// Folders are held once, as a tree: tags in one folder, or below one deep prefix, share it.
struct ExtractPath {
  std::size_t Folder;  // the folder it goes in (see ExtractPaths::FolderAt); 0 is the output folder
  std::string File;
};

class ExtractPaths {
 public:
  struct FolderEntry {
    std::size_t Parent;  // 0 for a folder right in the output folder (and for the root itself)
    std::string Name;    // empty for the root
    std::size_t Depth;   // 0 for the root
  };

  explicit ExtractPaths(const MapObjectInfo& objects);

  std::size_t size() const noexcept { return paths_.size(); }
  const ExtractPath& operator[](std::size_t tag) const { return paths_[tag]; }
  const FolderEntry& FolderAt(std::size_t folder) const { return folders_[folder]; }
  // Folders in all, the output folder (0) among them; a folder's parent has a lower number.
  std::size_t FolderCount() const noexcept { return folders_.size(); }
  // The names of the folders from the output folder down to `folder`.
  std::vector<std::string> Components(std::size_t folder) const;
  // Tag `tag`'s folders and file joined with '/'.
  std::string Joined(std::size_t tag) const;

 private:
  std::vector<FolderEntry> folders_;
  std::vector<ExtractPath> paths_;
};

}  // namespace Quorvel

#endif  // QUORVEL_EXTRACT_EXTRACT_PATHS_HPP_
