/*
 * Counts the processors in the process's affinity mask on Windows and Linux, and uses the standard
 * library's count elsewhere or when that query yields nothing.
 */
#include "cli/job_count.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <bitset>
#include <thread>

namespace Quorvel {
namespace cli {

int DefaultJobCount() {
#ifdef _WIN32
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    // One bit stands for one processor: the mask 0x0B gives 3.
    return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  }
#elif defined(__linux__)
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return CPU_COUNT(&set);
  }
#endif
  unsigned processors = std::thread::hardware_concurrency();
  // hardware_concurrency() returns 0 when it cannot tell.
  return processors > 0 ? static_cast<int>(processors) : 1;
}

}  // namespace cli
}  // namespace Quorvel
