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
// Pairs handed out at a time: small tags would otherwise cost a shared counter each.
constexpr std::size_t kBatch = 64;

// A piece of one pair's data, at most a chunk: a large tag is shared among the threads too.
struct Piece {
  std::size_t Pair;
  std::int64_t Start;  // from the start of the data
  std::size_t Count;
};

std::optional<DataDifference> ComparePiece(const MapFile& a, const MapFile& b, const DataPair& pair,
                                           const Piece& piece, std::vector<std::uint8_t>& left,
                                           std::vector<std::uint8_t>& right) {
  if (left.size() < piece.Count) left.resize(piece.Count);
  if (right.size() < piece.Count) right.resize(piece.Count);
  MapFileAccess::ReadUnchecked(a, FileOffsetOf(a.Contents(), pair.NumberA) + piece.Start,
                               left.data(), piece.Count);
  MapFileAccess::ReadUnchecked(b, FileOffsetOf(b.Contents(), pair.NumberB) + piece.Start,
                               right.data(), piece.Count);
  if (std::memcmp(left.data(), right.data(), piece.Count) == 0) return std::nullopt;
  std::size_t first = piece.Count;
  std::int64_t differing = 0;
  for (std::size_t i = 0; i < piece.Count; ++i) {
    bool differs = left[i] != right[i];
    if (differs && first == piece.Count) first = i;
    differing += differs ? 1 : 0;
  }
  return DataDifference{piece.Start + static_cast<std::int64_t>(first), differing};
}

// The pieces shared out a batch at a time to whichever thread is free. The failure kept is
// that of the first piece that failed: batches before it were all handed out, and a batch
// handed out is always finished up to its failure.
class CompareJob {
 public:
  CompareJob(const MapFile& a, const MapFile& b, const std::vector<DataPair>& pairs,
             std::vector<Piece> pieces, std::size_t batch)
      : a_(a),
        b_(b),
        pairs_(pairs),
        pieces_(std::move(pieces)),
        found_(pieces_.size()),
        batch_(batch) {}

  void Work() {
    std::vector<std::uint8_t> left;
    std::vector<std::uint8_t> right;
    while (!stop_.load(std::memory_order_relaxed)) {
      std::size_t start = next_.fetch_add(batch_, std::memory_order_relaxed);
      if (start >= pieces_.size()) return;
      std::size_t end = std::min(pieces_.size(), start + batch_);
      for (std::size_t i = start; i < end; ++i) {
        try {
          found_[i] = ComparePiece(a_, b_, pairs_[pieces_[i].Pair], pieces_[i], left, right);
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

  // After every thread has stopped working: the pieces' findings summed per pair.
  std::vector<std::optional<DataDifference>> Result() {
    if (failure_) std::rethrow_exception(failure_);
    std::vector<std::optional<DataDifference>> found(pairs_.size());
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
      if (!found_[i]) continue;
      std::optional<DataDifference>& pair = found[pieces_[i].Pair];
      if (!pair) {
        pair = found_[i];  // pieces of a pair come in order, so this is its first
      } else {
        pair->Count += found_[i]->Count;
      }
    }
    return found;
  }

 private:
  const MapFile& a_;
  const MapFile& b_;
  const std::vector<DataPair>& pairs_;
  std::vector<Piece> pieces_;
  std::vector<std::optional<DataDifference>> found_;
  std::size_t batch_;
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
  std::vector<Piece> pieces;
  pieces.reserve(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    auto size = static_cast<std::int64_t>(a.Contents().Objects.Size[pairs[i].NumberA]);
    for (std::int64_t start = 0; start < size; start += static_cast<std::int64_t>(kChunkBytes)) {
      auto count = static_cast<std::size_t>(
          std::min<std::int64_t>(size - start, static_cast<std::int64_t>(kChunkBytes)));
      pieces.push_back({i, start, count});
    }
  }
  threads = std::max<std::size_t>(1, threads);
  // Batches small enough that every thread gets some, large enough to cost little.
  std::size_t batch = std::max<std::size_t>(1, std::min(kBatch, pieces.size() / (threads * 8)));
  threads = std::min(threads, (pieces.size() + batch - 1) / batch);
  threads = std::max<std::size_t>(1, threads);
  CompareJob job(a, b, pairs, std::move(pieces), batch);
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
