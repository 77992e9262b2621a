#include "quorvel/diff/internal/data_compare.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "quorvel/data/internal/map_file_access.hpp"
#include "quorvel/data/tag_data.hpp"

namespace Quorvel {
namespace internal {

namespace {

// Large enough that a read costs little beside the copy, small enough to stay in cache
// between the read and the comparing.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
// Pieces handed out at a time, at most: fewer when there are few.
constexpr std::size_t kBatch = 16;

// Pairs whose data lies one after another in both files, read as one: a million small tags
// cost a few thousand reads, not two million.
struct Span {
  std::size_t FirstPair;
  std::size_t EndPair;
  std::int64_t StartA;
  std::int64_t StartB;
};

// A piece of one span, at most a chunk: a large tag is shared among the threads too.
struct Piece {
  std::size_t Span;
  std::int64_t Start;  // from the span's start
  std::size_t Count;
};

// What one piece found of one pair.
struct Partial {
  std::size_t Pair;
  DataDifference Difference;
};

class CompareJob {
 public:
  CompareJob(const MapFile& a, const MapFile& b, const std::vector<DataPair>& pairs)
      : a_(a), b_(b), pairs_(pairs) {
    const Map& mapA = a.Contents();
    const Map& mapB = b.Contents();
    within_.resize(pairs.size());
    sizes_.resize(pairs.size());
    std::int64_t endA = -1;
    std::int64_t endB = -1;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      std::int64_t offsetA = FileOffsetOf(mapA, pairs[i].NumberA);
      std::int64_t offsetB = FileOffsetOf(mapB, pairs[i].NumberB);
      sizes_[i] = mapA.Objects.Size[pairs[i].NumberA];
      if (spans_.empty() || offsetA != endA || offsetB != endB) {
        spans_.push_back({i, i, offsetA, offsetB});
      }
      Span& span = spans_.back();
      span.EndPair = i + 1;
      within_[i] = offsetA - span.StartA;
      endA = offsetA + sizes_[i];
      endB = offsetB + sizes_[i];
    }
    for (std::size_t s = 0; s < spans_.size(); ++s) {
      const Span& span = spans_[s];
      std::int64_t length = within_[span.EndPair - 1] + sizes_[span.EndPair - 1];
      for (std::int64_t start = 0; start < length;
           start += static_cast<std::int64_t>(kChunkBytes)) {
        auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(length - start, static_cast<std::int64_t>(kChunkBytes)));
        pieces_.push_back({s, start, count});
      }
    }
    found_.resize(pieces_.size());
  }

  std::size_t Pieces() const { return pieces_.size(); }
  void Batch(std::size_t batch) { batch_ = batch; }

  void Work() {
    std::vector<std::uint8_t> left;
    std::vector<std::uint8_t> right;
    while (!stop_.load(std::memory_order_relaxed)) {
      std::size_t start = next_.fetch_add(batch_, std::memory_order_relaxed);
      if (start >= pieces_.size()) return;
      std::size_t end = std::min(pieces_.size(), start + batch_);
      for (std::size_t i = start; i < end; ++i) {
        try {
          Compare(i, left, right);
        } catch (...) {
          std::lock_guard<std::mutex> lock(mutex_);
          if (i < failedAt_) {
            failedAt_ = i;
            failure_ = std::current_exception();
          }
          stop_.store(true, std::memory_order_relaxed);
          return;
        }
      }
    }
  }

  // After every thread has stopped working: the pieces' findings summed per pair. The failure
  // kept is that of the first piece that failed: batches before it were all handed out, and
  // a batch handed out is always finished up to its failure.
  std::vector<std::optional<DataDifference>> Result() {
    if (failure_) std::rethrow_exception(failure_);
    std::vector<std::optional<DataDifference>> found(pairs_.size());
    // Pieces come in the order of the data, so a pair's first finding holds its first byte.
    for (const std::vector<Partial>& partials : found_) {
      for (const Partial& partial : partials) {
        std::optional<DataDifference>& pair = found[partial.Pair];
        if (!pair) {
          pair = partial.Difference;
        } else {
          pair->Count += partial.Difference.Count;
        }
      }
    }
    return found;
  }

 private:
  void Compare(std::size_t i, std::vector<std::uint8_t>& left, std::vector<std::uint8_t>& right) {
    const Piece& piece = pieces_[i];
    const Span& span = spans_[piece.Span];
    if (left.size() < piece.Count) left.resize(piece.Count);
    if (right.size() < piece.Count) right.resize(piece.Count);
    MapFileAccess::ReadUnchecked(a_, span.StartA + piece.Start, left.data(), piece.Count);
    MapFileAccess::ReadUnchecked(b_, span.StartB + piece.Start, right.data(), piece.Count);
    if (std::memcmp(left.data(), right.data(), piece.Count) == 0) return;
    // The pairs the piece covers, each compared on its own part.
    std::int64_t pieceEnd = piece.Start + static_cast<std::int64_t>(piece.Count);
    auto first =
        std::upper_bound(within_.begin() + static_cast<std::ptrdiff_t>(span.FirstPair),
                         within_.begin() + static_cast<std::ptrdiff_t>(span.EndPair), piece.Start);
    std::size_t p = static_cast<std::size_t>(first - within_.begin()) - 1;
    for (; p < span.EndPair && within_[p] < pieceEnd; ++p) {
      std::int64_t from = std::max(piece.Start, within_[p]);
      std::int64_t to = std::min(pieceEnd, within_[p] + sizes_[p]);
      auto at = static_cast<std::size_t>(from - piece.Start);
      auto count = static_cast<std::size_t>(to - from);
      if (std::memcmp(left.data() + at, right.data() + at, count) == 0) continue;
      std::size_t firstByte = count;
      std::int64_t differing = 0;
      for (std::size_t k = 0; k < count; ++k) {
        bool differs = left[at + k] != right[at + k];
        if (differs && firstByte == count) firstByte = k;
        differing += differs ? 1 : 0;
      }
      found_[i].push_back(
          {p, {from - within_[p] + static_cast<std::int64_t>(firstByte), differing}});
    }
  }

  const MapFile& a_;
  const MapFile& b_;
  const std::vector<DataPair>& pairs_;
  std::vector<std::int64_t> within_;  // each pair's start within its span
  std::vector<std::int64_t> sizes_;
  std::vector<Span> spans_;
  std::vector<Piece> pieces_;
  std::vector<std::vector<Partial>> found_;  // per piece
  std::size_t batch_ = 1;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::size_t failedAt_ = std::numeric_limits<std::size_t>::max();
  std::exception_ptr failure_;
};

}  // namespace

std::vector<std::optional<DataDifference>> CompareData(const MapFile& a, const MapFile& b,
                                                       const std::vector<DataPair>& pairs,
                                                       std::size_t threads) {
  if (pairs.empty()) return {};
  a.CheckUnchanged();
  b.CheckUnchanged();
  CompareJob job(a, b, pairs);
  threads = std::max<std::size_t>(1, threads);
  // Batches small enough that every thread gets some, large enough to cost little.
  std::size_t batch = std::max<std::size_t>(1, std::min(kBatch, job.Pieces() / (threads * 8)));
  job.Batch(batch);
  threads = std::max<std::size_t>(1, std::min(threads, (job.Pieces() + batch - 1) / batch));
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (std::size_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(&CompareJob::Work, &job);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started, and this one, do the rest
    }
  }
  job.Work();
  for (std::thread& helper : helpers) helper.join();
  std::vector<std::optional<DataDifference>> found = job.Result();
  // A change while the data was read would compare neither version.
  a.CheckUnchanged();
  b.CheckUnchanged();
  return found;
}

}  // namespace internal
}  // namespace Quorvel
