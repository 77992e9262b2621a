// A command over two maps or more: each set of maps is read together and shown as one, in the
// sets' order whatever the number of workers, and a set with a map that fails is reported in
// its turn while the others are still shown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/map_runner.hpp"
#include "quorvel/data/tags.hpp"
#include "quorvel/map/map.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::HasSubstr;

#ifdef _WIN32
int DescriptorOf(std::FILE* file) { return ::_fileno(file); }
#else
int DescriptorOf(std::FILE* file) { return ::fileno(file); }
#endif

// What RunMapSets wrote to a file, and the status it returned.
struct SetsRun {
  int Status;
  std::string Out;
  std::string Err;
};

SetsRun RunSets(const std::vector<std::vector<std::string>>& sets, int jobs) {
  // Each set's maps and their tag counts, on one line.
  cli::MapSetReader read = [](const std::vector<std::string>& paths) -> cli::MapWriter {
    std::string line;
    for (const std::string& path : paths) {
      Map map(path, FileMode::Open, FileAccess::Read);
      line += path.substr(path.rfind('/') + 1) + "=" + std::to_string(TagsOf(map).size()) + " ";
    }
    line += "\n";
    return [line](Output& out) {
      out.Write(line);
      return std::string();
    };
  };
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  ::testing::internal::CaptureStderr();
  int status = cli::RunMapSets(sets, jobs, DescriptorOf(file), read, {"[", ","});
  SetsRun run{status, "", ::testing::internal::GetCapturedStderr()};
  std::rewind(file);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) run.Out += static_cast<char>(c);
  std::fclose(file);
  return run;
}

TEST(MapSetsTest, ShowsEachSetAsOneInItsOrderWhateverTheJobs) {
  testing::TempDir dir;
  std::string a = dir.File("a.map");
  std::string b = dir.File("b.map");
  testing::WriteMapFile(a, testing::SyntheticMap(3, 0).Build());
  testing::WriteMapFile(b, testing::SyntheticMap(5, 0).Build());
  std::string missing = dir.File("missing.map");
  for (int jobs : {1, 2, 4}) {
    SCOPED_TRACE(jobs);
    SetsRun run = RunSets({{a, b}, {b, missing}, {b, a}, {a, a, b}}, jobs);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "[a.map=3 b.map=5 \n,b.map=5 a.map=3 \n,a.map=3 a.map=3 b.map=5 \n");
    EXPECT_THAT(run.Err, HasSubstr("missing.map"));
  }
  SetsRun whole = RunSets({{a, b}}, 1);
  EXPECT_EQ(whole.Status, 0);
  EXPECT_EQ(whole.Out, "[a.map=3 b.map=5 \n");
  EXPECT_EQ(whole.Err, "");
}

}  // namespace
}  // namespace Quorvel
