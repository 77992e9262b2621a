#ifndef QUORVEL_FUZZ_HEAP_METER_HPP_
#define QUORVEL_FUZZ_HEAP_METER_HPP_

#include <cstddef>

namespace Quorvel {
namespace fuzz {

// Counts the bytes live through operator new (which the library's containers use) so a fuzz
// target can check the most the library held against what its input can back.
class HeapMeter {
 public:
  // Starts measuring from what is live now.
  HeapMeter();
  // The most bytes live at once since construction, beyond what was live then.
  std::size_t PeakBytes() const;

 private:
  std::size_t base_;
};

}  // namespace fuzz
}  // namespace Quorvel

#endif  // QUORVEL_FUZZ_HEAP_METER_HPP_
