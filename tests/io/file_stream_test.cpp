/*
 * Opens paths of many kinds and checks what FileStream accepts, what it throws and what it leaves
 * on disk. The one-argument open asks for reading and writing and creates a missing file;
 * FileMode::Open with FileAccess::Read creates nothing. A refused open throws OpenError from the
 * constructor, whereas a pipe or device opens and fails only once it is positioned or read. The
 * tests take their files from a TempDir of their own.
 */
#include "quorvel/io/file_stream.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "quorvel/error.hpp"
#include "quorvel/io/binary_reader.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

TEST(FileStreamTest, DefaultOpenCreatesAMissingFileEmpty) {
  testing::TempDir dir;
  std::string path = dir.File("new.map");
  {
    // The inner scope closes the stream before the file is looked at on disk.
    FileStream stream(path);
    EXPECT_EQ(stream.Length(), 0);
    EXPECT_EQ(stream.Path(), path);
  }
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(FileStreamTest, ReadOnlyOpenOfAMissingFileFailsAndCreatesNothing) {
  testing::TempDir dir;
  std::string path = dir.File("missing.map");
  try {
    FileStream stream(path, FileMode::Open, FileAccess::Read);
    FAIL() << "no exception";
  } catch (const OpenError& error) {
    // Comparing with std::errc holds on each platform, whatever the native error number. The
    // system's own text after the last colon below differs, so it is not compared.
    EXPECT_EQ(error.Code(), std::errc::no_such_file_or_directory);
    EXPECT_THAT(error.what(), HasSubstr(path + ": cannot open for reading: "));
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(FileStreamTest, OpenNeverTruncates) {
  testing::TempDir dir;
  std::string path = dir.File("kept.map");
  testing::WriteFile(path, {1, 2, 3, 4, 5});
  FileStream stream(path);
  EXPECT_EQ(stream.Length(), 5);
}

TEST(FileStreamTest, DirectoryFailsToOpen) {
  testing::TempDir dir;
  EXPECT_THROW(FileStream(dir.Path()), OpenError);
  EXPECT_THROW(FileStream(dir.Path(), FileMode::Open, FileAccess::Read), OpenError);
}

TEST(FileStreamTest, BadPathsFailToOpen) {
  testing::TempDir dir;
  EXPECT_THROW(FileStream(""), OpenError);
  // The default open creates a missing file but not the folders above it.
  EXPECT_THROW(FileStream(dir.File("no/such/dir/x.map")), OpenError);
  // A NUL byte would cut the path short: "a.map\0b" must not open (or create) "a.map".
  testing::WriteFile(dir.File("a.map"), {1, 2, 3});
  // The explicit length 2 keeps the NUL in the path. "a.map" exists, so a path cut there would
  // open and the test would notice.
  std::string cut = dir.File("a.map") + std::string("\0b", 2);
  EXPECT_THROW(FileStream(cut, FileMode::Open, FileAccess::Read), OpenError);
  // Here the default open is used, so a cut path would create "new.map"; the check below rules
  // that out.
  EXPECT_THROW(FileStream(dir.File("new.map") + std::string("\0", 1)), OpenError);
  EXPECT_FALSE(fs::exists(dir.File("new.map")));
#ifndef _WIN32  // making symbolic links on Windows needs a privilege tests do not have
  std::string loop = dir.File("loop");
  // The link points to itself, so resolving it never reaches a file.
  fs::create_symlink(loop, loop);
  EXPECT_THROW(FileStream(loop, FileMode::Open, FileAccess::Read), OpenError);
#endif
}

// A pipe or a device has no positions: the stream fails at its first seek instead of waiting
// for bytes that may never come.
TEST(FileStreamTest, FifoAndDeviceOpenButCannotSeekOrRead) {
  testing::TempDir dir;
  std::vector<std::string> paths{testing::NullDevice()};
  std::string fifo = dir.File("fifo");
  // The pipe joins the list only where one could be made.
  if (testing::MakeFifo(fifo)) paths.push_back(fifo);
#ifndef _WIN32
  // This device yields zeros without end, so a read that was let through would succeed with 0
  // instead of failing.
  paths.emplace_back("/dev/zero");
#endif
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    for (FileAccess access : {FileAccess::Read, FileAccess::ReadWrite}) {
      FileStream stream(path, FileMode::Open, access);
      EXPECT_FALSE(stream.CanSeek());
      EXPECT_THROW(stream.SetPosition(8), NotSeekableError);
      BinaryReader br(stream);
      // Fails without a successful seek before it: reading needs positions too.
      EXPECT_THROW(br.ReadInt32(), NotSeekableError);
    }
  }
}

TEST(FileStreamTest, ReadOnlyFileFailsTheReadWriteOpenButOpensForReading) {
  testing::TempDir dir;
  std::string path = dir.File("readonly.map");
  testing::UnwritableFile file(path, {1, 2, 3, 4});
  // Where writing is still possible the first open below would succeed, so the test has nothing to
  // check.
  if (!file.Unwritable())
    GTEST_SKIP() << "root can write the file here (no immutable files, or Wine)";

  EXPECT_THAT(
      [&] { FileStream stream(path); },
      ::testing::ThrowsMessage<OpenError>(HasSubstr("cannot open for reading and writing")));
  // The same path opens for reading, which shows that the failure above came from the write access
  // alone.
  FileStream stream(path, FileMode::Open, FileAccess::Read);
  EXPECT_EQ(stream.Length(), 4);
}

}  // namespace
}  // namespace Quorvel
