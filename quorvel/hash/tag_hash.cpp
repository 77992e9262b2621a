#include "quorvel/hash/tag_hash.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "quorvel/data/internal/map_file_access.hpp"
#include "quorvel/data/tag_data.hpp"

namespace Quorvel {

namespace {

// Small enough to stay in a core's cache between the read and the hashing, large enough that
// a read costs little beside hashing it.
constexpr std::size_t kChunkBytes = std::size_t{256} << 10;

// Tag `number`'s digest, the number and the file checked already, read through `buffer`
// (grown to a chunk when needed, kept for the next tag).
std::optional<Sha256Digest> HashChecked(const MapFile& file, std::size_t number,
                                        std::vector<std::uint8_t>& buffer) {
  const Map& map = file.Contents();
  if (!DataWithinFile(map, number, file.Length())) return std::nullopt;
  std::int64_t offset = FileOffsetOf(map, number);
  auto remaining = static_cast<std::size_t>(map.Objects.Size[number]);
  if (buffer.size() < std::min(remaining, kChunkBytes))
    buffer.resize(std::min(remaining, kChunkBytes));
  Sha256 hash;
  while (remaining > 0) {
    std::size_t count = std::min(remaining, kChunkBytes);
    internal::MapFileAccess::ReadUnchecked(file, offset, buffer.data(), count);
    hash.Update(buffer.data(), count);
    offset += static_cast<std::int64_t>(count);
    remaining -= count;
  }
  return hash.Finish();
}

// The digests of `numbers`, shared out one tag at a time to whichever thread is free. The
// failure kept is that of the first tag in `numbers` that failed: tags before it were all
// handed out already, and a tag handed out is always finished.
class HashJob {
 public:
  HashJob(const MapFile& file, const std::vector<std::size_t>& numbers)
      : file_(file), numbers_(numbers), digests_(numbers.size()) {}

  void Work() {
    std::vector<std::uint8_t> buffer;
    while (!stop_.load(std::memory_order_relaxed)) {
      std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= numbers_.size()) return;
      try {
        digests_[i] = HashChecked(file_, numbers_[i], buffer);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (i < failedAt_) {
          failedAt_ = i;
          failure_ = std::current_exception();
        }
        stop_.store(true, std::memory_order_relaxed);
      }
    }
  }

  // After every thread has stopped working.
  std::vector<std::optional<Sha256Digest>> Result() {
    if (failure_) std::rethrow_exception(failure_);
    return std::move(digests_);
  }

 private:
  const MapFile& file_;
  const std::vector<std::size_t>& numbers_;
  std::vector<std::optional<Sha256Digest>> digests_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::size_t failedAt_ = std::numeric_limits<std::size_t>::max();
  std::exception_ptr failure_;
};

}  // namespace

std::optional<Sha256Digest> HashTagData(const MapFile& file, std::size_t number) {
  CheckTagNumber(file.Contents(), number);
  file.CheckUnchanged();
  std::vector<std::uint8_t> buffer;
  return HashChecked(file, number, buffer);
}

std::vector<std::optional<Sha256Digest>> HashTags(const MapFile& file,
                                                  const std::vector<std::size_t>& numbers,
                                                  std::size_t threads) {
  for (std::size_t number : numbers) CheckTagNumber(file.Contents(), number);
  file.CheckUnchanged();
  HashJob job(file, numbers);
  threads = std::max<std::size_t>(1, std::min(threads, numbers.size()));
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (std::size_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(&HashJob::Work, &job);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started, and this one, do the rest
    }
  }
  job.Work();
  for (std::thread& helper : helpers) helper.join();
  std::vector<std::optional<Sha256Digest>> digests = job.Result();
  // A change while the data was read would give digests of neither version.
  file.CheckUnchanged();
  return digests;
}

std::vector<std::optional<Sha256Digest>> HashTags(const MapFile& file, std::size_t threads) {
  std::vector<std::size_t> numbers(file.TagCount());
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = i;
  return HashTags(file, numbers, threads);
}

}  // namespace Quorvel
