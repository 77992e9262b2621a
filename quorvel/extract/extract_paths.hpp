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
//   - folder names match whatever the case of their ASCII letters, the first spelling kept;
//   - a file that would take a path an earlier tag took (whatever the case) gets `~N` (its
//     number) before its extension, and a component that clashes with an earlier file or
//     folder (a file where a folder is needed, or the other way round) gets `~N` itself.
// Paths are given out over the whole table in table order, so a tag always gets the same path
// whichever tags are extracted.
struct ExtractPath {
  std::vector<std::string> Folders;
  std::string File;

  // The folders and the file joined with '/'.
  std::string Joined() const;
};

std::vector<ExtractPath> ExtractPaths(const MapObjectInfo& objects);

}  // namespace Quorvel

#endif  // QUORVEL_EXTRACT_EXTRACT_PATHS_HPP_
