#ifndef QUORVEL_CLI_ORDERED_OUTPUT_HPP_
#define QUORVEL_CLI_ORDERED_OUTPUT_HPP_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quorvel/render/output.hpp"

namespace Quorvel {
namespace cli {

// Hands the output of many maps, made on worker threads, to one writer in the maps' order.
//
// Workers take maps in order with NextMap() and report each one's outcome; the writer walks
// the maps in order with Outcome(), NextBlock() and Done(). Memory stays bounded whatever the
// writer's pace: a worker takes a map only while fewer than `window` maps are taken and not
// yet done, and blocks in Take() while its map holds more than `blockedBytes` the writer has
// not taken yet, the map being written included: its worker waits for the writer.
class OrderedOutput {
 public:
  enum class State {
    Pending,  // still being read
    Shown,    // read: its blocks follow until it is finished
    Failed,   // not read; Message() says why
    Fatal,    // the run cannot go on; Message() says why
  };

  OrderedOutput(std::size_t mapCount, std::size_t window, std::size_t blockedBytes);

  // Worker side. The next map to read, or nothing once every map is taken or the run stopped.
  std::optional<std::size_t> NextMap();
  void SetState(std::size_t map, State state, std::string message = {});
  // A message that follows a Shown map's output: it was shown, and failed all the same.
  void SetMessage(std::size_t map, std::string message);
  // Throws OutputClosed once the run is stopped.
  void Take(std::size_t map, Block block);
  void Finish(std::size_t map);

  // Writer side, one map after another from 0. Waits until the map is no longer Pending.
  State Outcome(std::size_t map);
  const std::string& Message(std::size_t map);
  // The map's next block, waiting for it; nothing once the map is finished (or turned Fatal).
  std::optional<Block> NextBlock(std::size_t map);
  // The writer is done with the map: its memory is freed and a further map may be taken.
  void Done(std::size_t map);

  // No more output is wanted: workers stop at their next NextMap() or Take().
  void Stop();

  // A BlockSink that hands one map's blocks to Take().
  class MapSink final : public BlockSink {
   public:
    MapSink(OrderedOutput& output, std::size_t map) : output_(output), map_(map) {}
    void Take(Block block) override { output_.Take(map_, std::move(block)); }

   private:
    OrderedOutput& output_;
    std::size_t map_;
  };

 private:
  struct Slot {
    State Now = State::Pending;
    bool Finished = false;
    std::string Message;
    std::deque<Block> Blocks;
    std::size_t Bytes = 0;
  };

  Slot& SlotOf(std::size_t map) { return slots_[map - written_]; }

  std::mutex mutex_;
  std::condition_variable writerWakes_;   // the map being written changed, or the run stopped
  std::condition_variable windowOpened_;  // a map was done, or the run stopped
  std::condition_variable headMoved_;     // likewise, for workers blocked in Take()
  std::condition_variable headDrained_;   // the writer took a block of the map being written
  std::size_t blockedWorkers_ = 0;        // workers waiting in Take() for their turn
  bool headWaits_ = false;                // the worker of the map being written waits in Take()
  std::size_t mapCount_;
  std::size_t window_;
  std::size_t blockedBytes_;
  std::size_t next_ = 0;     // the next map to hand to a worker
  std::size_t written_ = 0;  // the map the writer is at: every earlier one is done
  std::deque<Slot> slots_;   // maps written_ .. next_ - 1
  bool stopped_ = false;
};

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_ORDERED_OUTPUT_HPP_
