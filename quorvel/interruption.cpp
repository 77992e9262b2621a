#include "quorvel/internal/interruption_countdown.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Quorvel {

namespace {

// The live Interruptions of every thread, each thread's innermost last among its own. Not
// thread_local: a library loaded at run time gets its thread-local storage when a thread
// first touches it, and the system aborts the process when memory has run out then.
struct Registry {
  std::mutex Lock;
  std::vector<std::pair<std::thread::id, Interruption*>> Live;
  std::atomic<std::size_t> Count{0};
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();  // never destroyed: threads may outlive exit
  return *registry;
}

Interruption* InnermostOf(const Registry& registry, std::thread::id thread) {
  for (auto it = registry.Live.rbegin(); it != registry.Live.rend(); ++it) {
    if (it->first == thread) return it->second;
  }
  return nullptr;
}

}  // namespace

Interruption::Interruption(std::function<void()> poll) : poll_(std::move(poll)) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.Lock);
  registry.Live.emplace_back(std::this_thread::get_id(), this);
  ++registry.Count;
}

Interruption::~Interruption() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.Lock);
  auto it = std::find(registry.Live.rbegin(), registry.Live.rend(),
                      std::make_pair(std::this_thread::get_id(), this));
  if (it != registry.Live.rend()) registry.Live.erase(std::next(it).base());
  --registry.Count;
}

namespace internal {

void InterruptionCountdown::Poll() {
  left_ = kSteps;
  Registry& registry = TheRegistry();
  if (registry.Count.load(std::memory_order_relaxed) == 0) return;
  Interruption* current;
  {
    std::lock_guard<std::mutex> hold(registry.Lock);
    current = InnermostOf(registry, std::this_thread::get_id());
  }
  if (current != nullptr && current->poll_) current->poll_();
}

}  // namespace internal
}  // namespace Quorvel
