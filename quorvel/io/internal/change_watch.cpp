#include "quorvel/io/internal/change_watch.hpp"

#include <utility>

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <unordered_map>
#endif

namespace Quorvel {
namespace internal {

#if defined(__linux__)

namespace {

// One inotify instance for the process: the system allows a user only a few instances, and
// many watches. Two watches of one file share the system's watch, counted here.
class Watcher {
 public:
  static Watcher& Instance() {
    // Never destroyed: MapFiles may outlive static destruction's order.
    static Watcher* watcher = new Watcher();
    return *watcher;
  }

  // The system's watch of `path` and its writes so far; -1 when none can be had.
  int Add(const std::string& path, std::uint64_t& writes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return -1;
    Drain();
    int watch = ::inotify_add_watch(fd_, path.c_str(), IN_MODIFY);
    if (watch < 0) return -1;
    Entry& entry = watches_[watch];
    ++entry.Users;
    writes = entry.Writes;
    return watch;
  }

  void Remove(int watch) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = watches_.find(watch);
    if (found == watches_.end() || --found->second.Users > 0) return;
    watches_.erase(found);
    ::inotify_rm_watch(fd_, watch);
  }

  std::uint64_t Writes(int watch) {
    std::lock_guard<std::mutex> lock(mutex_);
    Drain();
    auto found = watches_.find(watch);
    return found == watches_.end() ? 0 : found->second.Writes;
  }

 private:
  struct Entry {
    std::size_t Users = 0;
    std::uint64_t Writes = 0;
  };

  Watcher() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  // Counts the events waiting, without waiting for more.
  void Drain() {
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
      ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
        if ((event->mask & IN_Q_OVERFLOW) != 0) {
          // Events were lost: any watched file may have been written.
          for (auto& watched : watches_) ++watched.second.Writes;
        }
        auto found = watches_.find(event->wd);
        if (found != watches_.end() && (event->mask & IN_MODIFY) != 0) ++found->second.Writes;
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
    }
  }

  int fd_;
  std::mutex mutex_;
  std::unordered_map<int, Entry> watches_;
};

}  // namespace

ChangeWatch::ChangeWatch(const std::string& path) noexcept {
  try {
    watch_ = Watcher::Instance().Add(path, writesAtStart_);
  } catch (...) {
    // No watch (memory ran out): the file's status still tells most changes.
    watch_ = -1;
  }
}

void ChangeWatch::Release() noexcept {
  if (watch_ < 0) return;
  try {
    Watcher::Instance().Remove(watch_);
  } catch (...) {
  }
  watch_ = -1;
}

bool ChangeWatch::WrittenSince() const noexcept {
  if (watch_ < 0) return false;
  try {
    return Watcher::Instance().Writes(watch_) != writesAtStart_;
  } catch (...) {
    return false;
  }
}

#else

ChangeWatch::ChangeWatch(const std::string& /*path*/) noexcept {}
void ChangeWatch::Release() noexcept {}
bool ChangeWatch::WrittenSince() const noexcept { return false; }

#endif

ChangeWatch::~ChangeWatch() { Release(); }

ChangeWatch::ChangeWatch(ChangeWatch&& other) noexcept
    : watch_(std::exchange(other.watch_, -1)), writesAtStart_(other.writesAtStart_) {}

ChangeWatch& ChangeWatch::operator=(ChangeWatch&& other) noexcept {
  if (this != &other) {
    Release();
    watch_ = std::exchange(other.watch_, -1);
    writesAtStart_ = other.writesAtStart_;
  }
  return *this;
}

}  // namespace internal
}  // namespace Quorvel
