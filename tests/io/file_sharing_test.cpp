// How the two opens share a file with other openers. Windows has share modes, and these tests
// run there; POSIX has none (every opener may read and write), so they are skipped on it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "quorvel/error.hpp"
#include "quorvel/map/map.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace Quorvel {
namespace {

#ifdef _WIN32

class FileSharingTest : public ::testing::Test {
 protected:
  FileSharingTest() : path_(dir_.File("shared.map")) {
    testing::WriteMapFile(path_, testing::SyntheticMap(3, 4096).Build());
  }
  testing::TempDir dir_;
  std::string path_;
};

TEST_F(FileSharingTest, OpenerThatDeniesWritingMakesTheMapOpenFail) {
  testing::OtherOpener other(path_, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(other.Opened());
  EXPECT_THAT([&] { Map map(path_); }, ::testing::ThrowsMessage<OpenError>(::testing::HasSubstr(
                                           "cannot open for reading and writing")));
  // The read-only open asks for no write access, so it still reads.
  EXPECT_EQ(Map(path_, FileMode::Open, FileAccess::Read).Objects.Name.size(), 3u);
}

TEST_F(FileSharingTest, MapOpenLetsOthersReadAndWriteMeanwhile) {
  FileStream stream(path_);
  BinaryReader br(stream);
  testing::OtherOpener other(path_, GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(other.Opened());
  EXPECT_TRUE(other.Append("more"));
  EXPECT_EQ(Map(path_, br).Objects.Name.size(), 3u);
}

TEST_F(FileSharingTest, ReadOnlyOpenReadsAFileHeldOpenForWriting) {
  testing::OtherOpener writer(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  ASSERT_TRUE(writer.Opened());
  EXPECT_EQ(Map(path_, FileMode::Open, FileAccess::Read).Objects.Name.size(), 3u);
}

#else

TEST(FileSharingTest, OnlyWindowsHasShareModes) {
  GTEST_SKIP() << "POSIX has no share modes: any opener may read and write a file meanwhile";
}

#endif

// A path is UTF-8 on every platform; on Windows it goes to the wide-character API.
TEST(FilePathTest, NonAsciiPathOpens) {
  testing::TempDir dir;
  std::string path = dir.File("carte \xc3\xa9t\xc3\xa9 \xe5\x9c\xb0\xe5\x9b\xbe.map");
  testing::WriteMapFile(path, testing::SyntheticMap(2, 4096).Build());
  EXPECT_EQ(Map(path, FileMode::Open, FileAccess::Read).FilePath, path);
  EXPECT_EQ(Map(path).Objects.Name.size(), 2u);
}

}  // namespace
}  // namespace Quorvel
