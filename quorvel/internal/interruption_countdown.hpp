#ifndef QUORVEL_INTERNAL_INTERRUPTION_COUNTDOWN_HPP_
#define QUORVEL_INTERNAL_INTERRUPTION_COUNTDOWN_HPP_

// The library's side of Interruption: its long loops step a countdown, which calls the
// thread's innermost Interruption now and then. Not exported: only the library's loops use it.

#include <cstdint>

#include "quorvel/interruption.hpp"

namespace Quorvel {
namespace internal {

// Calls this thread's innermost Interruption once every kSteps calls of Step(), cheap enough
// for a loop's every step.
class InterruptionCountdown {
 public:
  void Step() {
    if (--left_ == 0) Poll();
  }

 private:
  static constexpr std::uint32_t kSteps = 4096;
  void Poll();
  std::uint32_t left_ = kSteps;
};

}  // namespace internal
}  // namespace Quorvel

#endif  // QUORVEL_INTERNAL_INTERRUPTION_COUNTDOWN_HPP_
