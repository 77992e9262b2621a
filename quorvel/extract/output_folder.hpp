#ifndef QUORVEL_EXTRACT_OUTPUT_FOLDER_HPP_
#define QUORVEL_EXTRACT_OUTPUT_FOLDER_HPP_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "quorvel/error.hpp"

namespace Quorvel {

// The folder files are extracted into. Everything below it is made relative to its own handle,
// one component at a time, and no symbolic link (or Windows reparse point) below it is ever
// followed, whoever put it there: nothing is written outside it. Files are written under a
// temporary name in their folder and renamed into place when complete, so a failed or
// interrupted write leaves no partial file under a final name and no temporary behind.
// The platform's half: output_folder_posix.cpp or output_folder_windows.cpp. Not safe to
// share between threads.
class OutputFolder {
 public:
  // A file being written under its temporary name; removed unless committed.
  class File {
   public:
    struct State;
    explicit File(std::unique_ptr<State> state);
    File(File&& other) noexcept;
    File& operator=(File&&) = delete;
    ~File();

    // Throw PlaceError when the system fails the write.
    void Write(const char* bytes, std::size_t count);
    // `count` zero bytes, left as a hole where the file system allows.
    void Skip(std::size_t count);
    // Gives the file its final name.
    void Commit();

   private:
    std::unique_ptr<State> state_;
  };

  // Opens `path`, creating it and its missing parents; `path` itself may be a link (the user
  // named it). Throws PlaceError.
  explicit OutputFolder(const std::string& path);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Starts the file `name` in `folders` (made when missing). Without `replace`, anything
  // already there is refused; with it, a file or link there is replaced in one step when the
  // file is committed, a link never written through. Throws PlaceError.
  File Create(const std::vector<std::string>& folders, const std::string& name, bool replace);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Quorvel

#endif  // QUORVEL_EXTRACT_OUTPUT_FOLDER_HPP_
