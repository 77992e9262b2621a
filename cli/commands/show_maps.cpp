// Maps are read and formatted on worker threads, each into blocks of its own; the calling
// thread is the one writer, which copies finished blocks to the output in the maps' order, so
// the output is the same whatever the number of workers.
#include "cli/commands/commands.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

#include "cli/ordered_output.hpp"
#include "cli/render/output.hpp"
#include "cli/render/writer.hpp"
#include "cli/report.hpp"
#include "quorvel/error.hpp"
#include "quorvel/fields/field_values.hpp"

namespace Quorvel {
namespace cli {

namespace {

using State = OrderedOutput::State;

// Output a map may hold beyond what the writer has taken, unless it is the map being written.
constexpr std::size_t kBlockedBytes = 4 << 20;

void WriteMap(const Map& map, const Options& options, Output& out) {
  std::unique_ptr<Writer> writer = MakeWriter(out, options.OutputFormat, options.Shown);
  writer->BeginMap(map);
  if (options.Shown.Tags) {
    for (std::size_t i = 0; i < map.Objects.Name.size(); ++i) {
      if (options.Filter.Matches(map, i)) writer->Tag(RowOf(map, i));
    }
  }
  writer->EndMap();
  out.Flush();
}

void ReadInTurn(const Options& options, OrderedOutput& ordered) {
  while (std::optional<std::size_t> next = ordered.NextMap()) {
    std::size_t i = *next;
    try {
      Map map(options.Paths[i], FileMode::Open, FileAccess::Read);
      ordered.SetState(i, State::Shown);
      OrderedOutput::MapSink sink(ordered, i);
      Output out(sink);
      WriteMap(map, options, out);
      ordered.Finish(i);
    } catch (const Error& error) {
      // Messages start with the path already.
      ordered.SetState(i, State::Failed, error.what());
    } catch (const OutputClosed&) {
      return;
    } catch (const std::exception& error) {
      ordered.SetState(i, State::Fatal, error.what());
      return;
    }
  }
}

// Starts up to `count` workers; fewer when the system has no more threads to give, none only
// when it has none at all (std::system_error then leaves).
class Workers {
 public:
  Workers(std::size_t count, const Options& options, OrderedOutput& ordered) : ordered_(ordered) {
    for (std::size_t i = 0; i < count; ++i) {
      try {
        threads_.emplace_back(ReadInTurn, std::cref(options), std::ref(ordered));
      } catch (const std::system_error&) {
        if (threads_.empty()) throw;
        break;
      }
    }
  }
  // Workers still busy when the writer stops early are told to stop.
  ~Workers() {
    ordered_.Stop();
    for (std::thread& thread : threads_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

 private:
  OrderedOutput& ordered_;
  std::vector<std::thread> threads_;
};

// Sets `failed` when a map could not be read.
void WriteInOrder(const Options& options, OrderedOutput& ordered, Output& out, bool& failed) {
  Framing framing = FramingOf(options.OutputFormat);
  out.Write(framing.Start);
  bool anyShown = false;
  for (std::size_t i = 0; i < options.Paths.size(); ++i) {
    State state = ordered.Outcome(i);
    if (state == State::Shown) {
      if (anyShown) out.Write(framing.BetweenMaps);
      anyShown = true;
      while (std::optional<Block> block = ordered.NextBlock(i)) out.Write(block->View());
      state = ordered.Outcome(i);
    }
    // Everything before a message is out before it, as when maps are read one by one.
    out.Flush();
    if (state == State::Fatal) throw std::runtime_error(ordered.Message(i));
    if (state == State::Failed) {
      ReportError(ordered.Message(i));
      failed = true;
    }
    ordered.Done(i);
  }
  out.Flush();
}

}  // namespace

int ShowMaps(const Options& options, int descriptor) {
  std::size_t jobs = std::min<std::size_t>(static_cast<std::size_t>(options.Jobs),
                                           std::max<std::size_t>(options.Paths.size(), 1));
  // Twice as many maps in hand as workers keep every worker busy while one map is slow (or its
  // worker is not scheduled) and the writer waits for it.
  OrderedOutput ordered(options.Paths.size(), 2 * jobs, kBlockedBytes);
  Output out(descriptor);
  bool failed = false;
  try {
    Workers workers(jobs, options, ordered);
    WriteInOrder(options, ordered, out, failed);
  } catch (const OutputClosed&) {
    // The reader has gone: stop quietly, with the status of what was read until then.
  } catch (const std::exception& error) {
    ReportError(error.what());
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace cli
}  // namespace Quorvel
