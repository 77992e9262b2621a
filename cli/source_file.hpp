#ifndef QUORVEL_CLI_SOURCE_FILE_HPP_
#define QUORVEL_CLI_SOURCE_FILE_HPP_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Quorvel {
namespace cli {

// A read of the map's bytes failed; what() names the map, the offset and the reason.
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The map file opened read-only for its tags' data, read at positions.
class SourceFile {
 public:
  // Throws SourceError.
  explicit SourceFile(const std::string& path);
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  std::int64_t Length() const { return length_; }
  // Reads exactly `count` bytes at `offset`. Throws SourceError.
  void ReadAt(std::int64_t offset, char* bytes, std::size_t count);

 private:
  std::string path_;
  std::intptr_t handle_;
  std::int64_t length_ = 0;
};

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_SOURCE_FILE_HPP_
