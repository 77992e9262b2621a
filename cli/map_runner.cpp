// Maps are read and formatted on worker threads, each into blocks of its own; the calling
// thread is the one writer, which copies finished blocks to the output in the maps' order, so
// the output is the same whatever the number of workers.
#include "cli/map_runner.hpp"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "cli/ordered_output.hpp"
#include "cli/report.hpp"
#include "quorvel/error.hpp"

namespace Quorvel {
namespace cli {

namespace {

using State = OrderedOutput::State;

// Output a map may hold beyond what the writer has taken, unless it is the map being written.
constexpr std::size_t kBlockedBytes = 4 << 20;

// What is read in turn: a map, or a set of maps shown as one.
struct Job {
  std::size_t Count;
  std::function<MapWriter(std::size_t i)> Read;
  std::function<std::string(std::size_t i)> Name;  // the file a failure of its own is about
};

void ReadInTurn(const Job& job, OrderedOutput& ordered) {
  while (std::optional<std::size_t> next = ordered.NextMap()) {
    std::size_t i = *next;
    try {
      MapWriter write = job.Read(i);
      ordered.SetState(i, State::Shown);
      OrderedOutput::MapSink sink(ordered, i);
      Output out(sink);
      std::string message = write(out);
      out.Flush();
      if (!message.empty()) ordered.SetMessage(i, std::move(message));
      ordered.Finish(i);
    } catch (const Error& error) {
      // Messages start with the path already.
      ordered.SetState(i, State::Failed, error.what());
    } catch (const OutputClosed&) {
      return;
    } catch (const std::bad_alloc&) {
      // What the map held is freed by now: the others may still fit.
      ordered.SetState(i, State::Failed, OutOfMemoryMessage(job.Name(i)));
    } catch (const std::exception& error) {
      ordered.SetState(i, State::Fatal, UnexpectedErrorMessage(job.Name(i), error));
      return;
    }
  }
}

// Starts up to `count` workers; fewer when the system has no more threads to give, none when
// it has none at all (the maps are then read on the calling thread).
class Workers {
 public:
  Workers(std::size_t count, const Job& job, OrderedOutput& ordered) : ordered_(ordered) {
    threads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      try {
        threads_.emplace_back(ReadInTurn, std::cref(job), std::ref(ordered));
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  bool Started() const { return !threads_.empty(); }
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

// With no worker to be had, the maps are read and written on this thread one after another,
// straight to the output, with the bytes the workers would give. Sets `failed` as below.
void ReadOneByOne(const Job& job, Framing framing, Output& out, bool& failed) {
  out.Write(framing.Start);
  bool anyShown = false;
  for (std::size_t i = 0; i < job.Count; ++i) {
    try {
      MapWriter write = job.Read(i);
      if (anyShown) out.Write(framing.BetweenMaps);
      anyShown = true;
      std::string message = write(out);
      out.Flush();
      if (!message.empty()) {
        ReportError(message);
        failed = true;
      }
    } catch (const Error& error) {
      out.Flush();
      ReportError(error.what());
      failed = true;
    } catch (const std::bad_alloc&) {
      out.Flush();
      ReportError(OutOfMemoryMessage(job.Name(i)));
      failed = true;
    }
  }
  out.Flush();
}

// Sets `failed` when a map could not be read.
void WriteInOrder(std::size_t count, Framing framing, OrderedOutput& ordered, Output& out,
                  bool& failed) {
  out.Write(framing.Start);
  bool anyShown = false;
  for (std::size_t i = 0; i < count; ++i) {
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
    // A map that failed, unread or shown: its message in its turn.
    if (state == State::Failed || !ordered.Message(i).empty()) {
      ReportError(ordered.Message(i));
      failed = true;
    }
    ordered.Done(i);
  }
  out.Flush();
}

int Run(const Job& job, int jobs, int descriptor, Framing framing,
        const std::function<void(Output& out)>& end) {
  std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(jobs), std::max<std::size_t>(job.Count, 1));
  // Twice as many maps in hand as workers keep every worker busy while one map is slow (or its
  // worker is not scheduled) and the writer waits for it.
  OrderedOutput ordered(job.Count, 2 * workers, kBlockedBytes);
  Output out(descriptor);
  bool failed = false;
  try {
    if (job.Count == 1) {
      // One map needs no workers: it is read and written on this thread, straight to the
      // output, with the same bytes as through the workers.
      ReadOneByOne(job, framing, out, failed);
    } else {
      Workers running(workers, job, ordered);
      if (running.Started()) {
        WriteInOrder(job.Count, framing, ordered, out, failed);
      } else {
        ReadOneByOne(job, framing, out, failed);
      }
    }
    if (end) {
      end(out);
      out.Flush();
    }
  } catch (const OutputClosed&) {
    // The reader has gone: stop quietly, with the status of what was read until then.
  } catch (const std::bad_alloc&) {
    // The writer's own memory, or a map's held for its turn.
    ReportError(OutOfMemoryMessage(job.Count == 1 ? job.Name(0) : std::string("output")));
    return 1;
  } catch (const std::exception& error) {
    ReportError(error.what());
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace

int RunMaps(const std::vector<std::string>& paths, int jobs, int descriptor, const MapReader& read,
            Framing framing, const std::function<void(Output& out)>& end) {
  Job job{paths.size(), [&](std::size_t i) { return read(paths[i]); },
          [&](std::size_t i) { return paths[i]; }};
  return Run(job, jobs, descriptor, framing, end);
}

int RunMapSets(const std::vector<std::vector<std::string>>& sets, int jobs, int descriptor,
               const MapSetReader& read, Framing framing,
               const std::function<void(Output& out)>& end) {
  Job job{sets.size(), [&](std::size_t i) { return read(sets[i]); },
          [&](std::size_t i) {
            std::string names;
            for (const std::string& path : sets[i]) names += (names.empty() ? "" : ", ") + path;
            return names;
          }};
  return Run(job, jobs, descriptor, framing, end);
}

}  // namespace cli
}  // namespace Quorvel
