// Extracts every tag's data to files under FOLDER, with a progress line; Ctrl-C stops it
// between two files (or two blocks of one), leaving no half-written file.
//   extract_all MAP FOLDER
#include <quorvel/quorvel.hpp>

#include <csignal>
#include <cstddef>
#include <iostream>
#include <numeric>
#include <thread>

namespace {

// The library installs no signal handler: the program sets a flag that StopRequested reads.
volatile std::sig_atomic_t stopSignal = 0;
extern "C" void OnInterrupt(int) { stopSignal = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: extract_all MAP FOLDER\n";
    return 2;
  }
  std::signal(SIGINT, OnInterrupt);
  try {
    Quorvel::MapFile file(argv[1]);
    // The tags' places in the folder, made on up to as many threads as there are cores.
    Quorvel::ExtractPaths places(file, std::thread::hardware_concurrency());
    Quorvel::OutputFolder folder(argv[2]);

    Quorvel::ExtractRequest request;
    request.Tags.resize(file.TagCount());
    std::iota(request.Tags.begin(), request.Tags.end(), std::size_t{0});
    request.StopRequested = [] { return stopSignal != 0; };
    std::size_t done = 0;
    std::size_t written = 0;
    request.Report = [&](const Quorvel::ExtractOutcome& outcome) {
      if (outcome.Kind == Quorvel::ExtractOutcomeKind::Stopped) return;
      if (outcome.Kind == Quorvel::ExtractOutcomeKind::Written) {
        ++written;
      } else {
        std::cerr << '\r' << Quorvel::KindName(outcome.Kind) << ": " << outcome.Message << '\n';
      }
      // One line, rewritten in place now and then: a big map has a million tags.
      if (++done % 256 == 0 || done == request.Tags.size())
        std::cerr << '\r' << done << '/' << request.Tags.size() << " tags" << std::flush;
    };
    Quorvel::ExtractEnd end = Quorvel::ExtractTags(file, places, folder, request);
    std::cerr << '\n';
    std::cout << "extracted " << written << " files of " << request.Tags.size()
              << (end == Quorvel::ExtractEnd::Stopped ? ", stopped" : "") << '\n';
    if (end == Quorvel::ExtractEnd::Stopped) return 130;
    return written == request.Tags.size() ? 0 : 1;
  } catch (const Quorvel::Error& error) {
    std::cerr << "\nextract_all: " << error.what() << '\n';
    return 1;
  }
}
