#include "cli/report.hpp"

#include <iostream>
#include <string>

#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

void ReportError(std::string_view message) {
  // A message may quote a path or a name: controls in it are shown, not obeyed by the terminal.
  // Lines stay lines (a usage line may follow).
  std::string shown = "quorvel: ";
  for (std::size_t start = 0;;) {
    std::size_t end = message.find('\n', start);
    shown += VisibleText(message.substr(start, end - start));
    if (end == std::string_view::npos) break;
    shown += '\n';
    start = end + 1;
  }
  // Flushed at once, so that the line stands where it belongs among the output of stdout.
  std::cerr << shown << std::endl;
}

std::string OutOfMemoryMessage(std::string_view file) {
  return std::string(file) + ": out of memory";
}

std::string UnexpectedErrorMessage(std::string_view file, const std::exception& error) {
  return std::string(file) + ": unexpected error: " + error.what();
}

int ReportUsageError(std::string_view message, std::string_view usage) {
  std::cerr << "quorvel: " << VisibleText(message) << '\n' << usage << "\nTry 'quorvel --help'.\n";
  return 2;
}

}  // namespace cli
}  // namespace Quorvel
