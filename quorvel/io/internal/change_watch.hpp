#ifndef QUORVEL_IO_INTERNAL_CHANGE_WATCH_HPP_
#define QUORVEL_IO_INTERNAL_CHANGE_WATCH_HPP_

#include <cstdint>
#include <string>

namespace Quorvel {
namespace internal {

// Tells a write to a file that its status cannot: a file's times advance a clock tick at a
// time (a few milliseconds), so a rewrite of the same size within the tick of the open leaves
// size and times as they were. Where the system can report writes (Linux: inotify, one
// instance for the process), a watch counts them; elsewhere, or when the system has no room
// for another watch, nothing is watched and WrittenSince() is always false.
//
// Any number of threads may use watches at once.
class ChangeWatch {
 public:
  ChangeWatch() noexcept = default;
  // Starts watching `path`, the file just opened, for writes.
  explicit ChangeWatch(const std::string& path) noexcept;
  ~ChangeWatch();
  ChangeWatch(ChangeWatch&& other) noexcept;
  ChangeWatch& operator=(ChangeWatch&& other) noexcept;
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // Whether the file was written to since the watch started.
  bool WrittenSince() const noexcept;

 private:
  void Release() noexcept;

  int watch_ = -1;
  std::uint64_t writesAtStart_ = 0;
};

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_IO_INTERNAL_CHANGE_WATCH_HPP_
