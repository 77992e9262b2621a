#ifndef QUORVEL_INTERRUPTION_HPP_
#define QUORVEL_INTERRUPTION_HPP_

/// \file
/// \brief Interruption: a caller's function, called now and then from the library's long
/// loops, so that a long call can be stopped (on Ctrl-C, say) by what the function throws.

#include <cstdint>
#include <functional>

#include "quorvel/export.hpp"

namespace Quorvel {

namespace internal {
class InterruptionCountdown;
}  // namespace internal

/// While an Interruption lives on a thread, the library's long loops on that thread call its
/// function every few thousand steps, a fraction of a millisecond of work apart: a table's
/// checks (CheckMap), its layout and analysis (ReadLayout, Analyse, ExamineMap), a selection
/// (SelectTags) and the extraction paths (ExtractPaths). What the function throws leaves the
/// library's call, which keeps nothing it made; the library installs no signal handler, and a
/// caller's function checks its own flag. Not called: threads the library starts for a call, the
/// table's reading, and a single sort (under a tenth of a second for a million tags).
///
/// Interruptions nest: the innermost one is called, and each puts back the one it hid when it
/// goes. One belongs to the thread that made it and is destroyed there, innermost first.
class QUORVEL_API Interruption {
 public:
  /// Calls `poll` from this thread's long loops until this Interruption is destroyed.
  /// An empty `poll` hides the outer one. Throws std::bad_alloc when memory runs out.
  explicit Interruption(std::function<void()> poll);
  /// Puts back the Interruption this one hid, if any.
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

 private:
  friend class internal::InterruptionCountdown;
  std::function<void()> poll_;
};

}  // namespace Quorvel

#endif  // QUORVEL_INTERRUPTION_HPP_
