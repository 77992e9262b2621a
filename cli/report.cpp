#include "cli/report.hpp"

#include <iostream>

namespace Quorvel {
namespace cli {

void ReportError(std::string_view message) {
  // Flushed at once, so that the line stands where it belongs among the output of stdout.
  std::cerr << "quorvel: " << message << std::endl;
}

int ReportUsageError(std::string_view message, std::string_view usage) {
  std::cerr << "quorvel: " << message << '\n' << usage << "\nTry 'quorvel --help'.\n";
  return 2;
}

}  // namespace cli
}  // namespace Quorvel
