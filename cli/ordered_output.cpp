#include "cli/ordered_output.hpp"

namespace Quorvel {
namespace cli {

// The writer only ever waits on the map it is at, so workers wake it only for that map: waking
// it for every map woke it thousands of times for nothing and starved the workers of it.

OrderedOutput::OrderedOutput(std::size_t mapCount, std::size_t window, std::size_t blockedBytes)
    : mapCount_(mapCount), window_(window), blockedBytes_(blockedBytes) {}

std::optional<std::size_t> OrderedOutput::NextMap() {
  std::unique_lock<std::mutex> lock(mutex_);
  windowOpened_.wait(
      lock, [this] { return stopped_ || next_ == mapCount_ || next_ - written_ < window_; });
  if (stopped_ || next_ == mapCount_) return std::nullopt;
  slots_.emplace_back();
  return next_++;
}

void OrderedOutput::SetState(std::size_t map, State state, std::string message) {
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& slot = SlotOf(map);
  slot.Now = state;
  slot.Message = std::move(message);
  if (state != State::Shown) slot.Finished = true;
  if (map == written_) writerWakes_.notify_one();
}

void OrderedOutput::SetMessage(std::size_t map, std::string message) {
  std::lock_guard<std::mutex> lock(mutex_);
  SlotOf(map).Message = std::move(message);
}

void OrderedOutput::Take(std::size_t map, Block block) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopped_) throw OutputClosed{};
  Slot& slot = SlotOf(map);
  slot.Bytes += block.Size;
  slot.Blocks.push_back(std::move(block));
  if (map == written_) {
    writerWakes_.notify_one();
    // The map being written waits for the writer too: a reader slower than the worker (a
    // pager, a slow pipe) would otherwise have the whole map's output held here.
    headWaits_ = true;
    headDrained_.wait(lock, [&] { return stopped_ || SlotOf(map).Bytes <= blockedBytes_; });
    headWaits_ = false;
    if (stopped_) throw OutputClosed{};
    return;
  }
  // A map waiting for its turn holds at most blockedBytes_ until it is the one written.
  ++blockedWorkers_;
  headMoved_.wait(
      lock, [&] { return stopped_ || map == written_ || SlotOf(map).Bytes <= blockedBytes_; });
  --blockedWorkers_;
  if (stopped_) throw OutputClosed{};
}

void OrderedOutput::Finish(std::size_t map) {
  std::lock_guard<std::mutex> lock(mutex_);
  SlotOf(map).Finished = true;
  if (map == written_) writerWakes_.notify_one();
}

OrderedOutput::State OrderedOutput::Outcome(std::size_t map) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A map no worker has taken yet has no slot yet.
  writerWakes_.wait(lock,
                    [&] { return stopped_ || (map < next_ && SlotOf(map).Now != State::Pending); });
  return map < next_ ? SlotOf(map).Now : State::Pending;
}

const std::string& OrderedOutput::Message(std::size_t map) {
  std::lock_guard<std::mutex> lock(mutex_);
  return SlotOf(map).Message;
}

std::optional<Block> OrderedOutput::NextBlock(std::size_t map) {
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& slot = SlotOf(map);
  writerWakes_.wait(lock, [&] {
    return stopped_ || !slot.Blocks.empty() || slot.Finished || slot.Now == State::Fatal;
  });
  if (slot.Blocks.empty() || slot.Now == State::Fatal) return std::nullopt;
  Block block = std::move(slot.Blocks.front());
  slot.Blocks.pop_front();
  slot.Bytes -= block.Size;
  if (headWaits_ && slot.Bytes <= blockedBytes_) headDrained_.notify_one();
  return block;
}

void OrderedOutput::Done(std::size_t map) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (map != written_ || slots_.empty()) return;
  slots_.pop_front();
  ++written_;
  windowOpened_.notify_one();
  if (blockedWorkers_ > 0) headMoved_.notify_all();
}

void OrderedOutput::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  writerWakes_.notify_all();
  windowOpened_.notify_all();
  headMoved_.notify_all();
  headDrained_.notify_all();
}

}  // namespace cli
}  // namespace Quorvel
