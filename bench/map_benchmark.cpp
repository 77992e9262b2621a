// Map construction from a file against the floor (the least work that gives the same arrays),
// for maps of 1k to 1M tags. Prints, after Google Benchmark's own table, the time per tag of
// each and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_maps.hpp"
#include "bench/floor.hpp"
#include "quorvel/map/map.hpp"

namespace {

using Quorvel::bench::BenchMap;

const BenchMap& MapOf(std::size_t tags, std::int64_t trailing = 0) {
  static std::map<std::pair<std::size_t, std::int64_t>, BenchMap> cache;
  auto key = std::make_pair(tags, trailing);
  auto found = cache.find(key);
  if (found == cache.end())
    found = cache.emplace(key, Quorvel::bench::BenchMapFile(tags, trailing)).first;
  return found->second;
}

void Report(benchmark::State& state, const BenchMap& map) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * map.Tags));
  state.SetBytesProcessed(state.iterations() * map.TableBytes);
}

void BM_Map(benchmark::State& state) {
  const BenchMap& map = MapOf(static_cast<std::size_t>(state.range(0)), state.range(1));
  for (auto _ : state) {
    Quorvel::Map read(map.Path);
    benchmark::DoNotOptimize(read.Objects.Name.Chars().data());
  }
  Report(state, map);
}

void BM_Floor(benchmark::State& state) {
  const BenchMap& map = MapOf(static_cast<std::size_t>(state.range(0)), state.range(1));
  for (auto _ : state) {
    Quorvel::bench::FloorTable table = Quorvel::bench::ReadFloor(map.Path);
    benchmark::DoNotOptimize(table.Name.data());
  }
  Report(state, map);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t tags : {1000, 10000, 100000, 1000000}) b->Args({tags, 0});
  // The same map with 2 GiB more after it: the cost must not depend on the file's size.
  b->Args({100000, 2ll << 30});
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Map)->Apply(Sizes);
BENCHMARK(BM_Floor)->Apply(Sizes);

// Google Benchmark's console output, plus a table of Map against the floor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      std::string name = run.benchmark_name();
      std::string args = name.substr(name.find('/'));
      double seconds = run.GetAdjustedRealTime() / 1e3;  // the unit is milliseconds
      (name.rfind("BM_Map", 0) == 0 ? map_ : floor_)[args] = seconds;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-22s %14s %14s %8s\n", "tags/trailing bytes", "Map ns/tag", "floor ns/tag",
                "ratio");
    for (const auto& [args, mapSeconds] : map_) {
      auto floor = floor_.find(args);
      if (floor == floor_.end()) continue;
      double tags = std::stod(args.substr(1));
      std::printf("%-22s %14.1f %14.1f %8.2f\n", args.c_str(), mapSeconds * 1e9 / tags,
                  floor->second * 1e9 / tags, mapSeconds / floor->second);
    }
  }

 private:
  std::map<std::string, double> map_;
  std::map<std::string, double> floor_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
