#ifndef QUORVEL_EXTRACT_OUTPUT_FOLDER_HPP_
#define QUORVEL_EXTRACT_OUTPUT_FOLDER_HPP_

/// \file
/// \brief OutputFolder: the folder extracted files are placed in, safely.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "quorvel/error.hpp"
#include "quorvel/export.hpp"
#include "quorvel/extract/extract_paths.hpp"

namespace Quorvel {

/// The folder files are extracted into. Everything below it is made relative to its own
/// handle, one component at a time, and no symbolic link (or Windows reparse point) below it is
/// ever followed, whoever put it there: nothing is created through a link. The folders along
/// the current path stay open, and before each file each of them is checked to be still where
/// its path says (POSIX: its device and inode against its name in its parent; Windows: the
/// handles are held without delete sharing, DIR's too), so a folder moved out of DIR while
/// files are written into it receives at most the file being written. Files are written under
/// a temporary name in their folder and renamed into place when complete, so a failed or
/// interrupted write leaves no partial file under a final name and no temporary behind. A file
/// this folder itself wrote is never replaced, even when replacing is asked for (a file system
/// that merges two names, by case or otherwise, would make one tag's file another's).
/// The platform's half: output_folder_posix.cpp or output_folder_windows.cpp.
///
/// Every failure is a PlaceError whose Code() is a PlaceErrc or the system's reason.
///
/// Threads: not safe to share; one OutputFolder (and its files) belongs to one thread at a
/// time. Several OutputFolders may be used at once on separate threads.
class QUORVEL_API OutputFolder {
 public:
  /// The most folders a file is put below: each is held open while files are written in it.
  static constexpr std::size_t kMaxDepth = kMaxFolderDepth;

  /// A file being written under its temporary name; removed unless committed.
  class QUORVEL_API File {
   public:
    /// The platform's state of the file.
    struct State;
    /// Made by OutputFolder::Create().
    explicit File(std::unique_ptr<State> state);
    /// Takes `other`'s file; `other` then removes nothing.
    File(File&& other) noexcept;
    File& operator=(File&&) = delete;
    /// Removes the temporary file unless committed.
    ~File();

    /// Appends `count` bytes. Throws PlaceError when the system fails the write.
    void Write(const char* bytes, std::size_t count);
    /// Appends `count` zero bytes, left as a hole where the file system allows. Throws
    /// PlaceError.
    void Skip(std::size_t count);
    /// Gives the file its final name. Throws PlaceError (PlaceErrc::NameTaken when a file took
    /// the name meanwhile and replacing was not asked for).
    void Commit();

   private:
    std::unique_ptr<State> state_;
  };

  /// Opens `path`, creating it and its missing parents; `path` itself may be a link (the user
  /// named it). Throws PlaceError with the system's reason.
  explicit OutputFolder(const std::string& path);
  /// Closes the folders it holds open.
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  /// Starts tag `tag`'s file `name` in folder `folder` of `paths` (made when missing). Without
  /// `replace`, anything already there is refused; with it, a file or link there is replaced
  /// in one step when the file is committed, a link never written through, and the file keeps
  /// the permission bits of the file it replaces (within the umask); a file this folder wrote
  /// for another tag is refused, and so is a tag the naming rule refused or a file more than
  /// kMaxDepth folders deep. Throws PlaceError: PlaceErrc::NameTaken, IsAFolder,
  /// WrittenThisRun, LinkInTheWay, NotAFolder, TooDeep, or the system's reason.
  File Create(const ExtractPaths& paths, std::size_t folder, const std::string& name, bool replace,
              std::size_t tag);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Quorvel

#endif  // QUORVEL_EXTRACT_OUTPUT_FOLDER_HPP_
