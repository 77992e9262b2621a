// SHA-256 against the published examples, against `sha256sum` of files written here, and the
// same digest however a message is cut into parts (the padding's edges at 55, 56 and 64 bytes
// included).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "quorvel/hash/sha256.hpp"
#include "tests/support/map_builder.hpp"
#include "tests/support/temp_files.hpp"

namespace Quorvel {
namespace {

std::string HexOf(const std::string& message) {
  Sha256 hash;
  hash.Update(message);
  return DigestHex(hash.Finish());
}

// Deterministic bytes that are not a short repeated pattern.
std::vector<std::uint8_t> Noise(std::size_t size, unsigned seed) {
  // The standard fixes mt19937's output for a given seed, so a test can call Noise twice and get
  // the same bytes, as the sha256sum test does.
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(Sha256Test, PublishedExamples) {
  struct Case {
    std::string Message;
    const char* Digest;
  };
  // The third message has 56 bytes, the shortest length to need a second block for its padding (56
  // + 1 + 8 is 65). The million a's fill 15625 blocks exactly, which leaves the padding a block of
  // its own.
  const std::vector<Case> kCases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
       "mnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Message.substr(0, 60) + " (" + std::to_string(c.Message.size()) + " bytes)");
    EXPECT_EQ(HexOf(c.Message), c.Digest);
    EXPECT_EQ(DigestHex(Sha256Of(reinterpret_cast<const std::uint8_t*>(c.Message.data()),
                                 c.Message.size())),
              c.Digest);
  }
}

TEST(Sha256Test, MillionAsInPartsOfEverySize) {
  const std::string a(1000000, 'a');
  for (std::size_t part : {1, 3, 55, 56, 63, 64, 65, 4096, 999999}) {
    SCOPED_TRACE("parts of " + std::to_string(part));
    Sha256 hash;
    // substr stops at the end of the string, so the last part may be shorter: parts of 999999
    // leave a single byte.
    for (std::size_t at = 0; at < a.size(); at += part) hash.Update(a.substr(at, part));
    EXPECT_EQ(DigestHex(hash.Finish()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  }
}

TEST(Sha256Test, AnyCutGivesTheWholeMessagesDigest) {
  // Every length that puts the padding on either side of a block's end, and every cut of it.
  for (std::size_t size = 0; size <= 200; ++size) {
    // 200 bytes reach past three blocks, so the padding's edge is met at 55, 119 and 183 bytes.
    // The cuts come to 20301 in all.
    std::vector<std::uint8_t> message = Noise(size, static_cast<unsigned>(size));
    Sha256Digest whole = Sha256Of(message.data(), size);
    for (std::size_t cut = 0; cut <= size; ++cut) {
      Sha256 hash;
      hash.Update(message.data(), cut);
      // A null pointer with length 0 is a permitted empty part and must change nothing, even in
      // the middle of a block.
      hash.Update(nullptr, 0);
      hash.Update(message.data() + cut, size - cut);
      ASSERT_EQ(hash.Finish(), whole) << size << " bytes cut at " << cut;
    }
  }
}

TEST(Sha256Test, FinishStartsOver) {
  Sha256 hash;
  hash.Update("something else first");
  hash.Finish();
  hash.Update("abc");
  EXPECT_EQ(DigestHex(hash.Finish()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Nothing was added since the last Finish, so this is the digest of the empty message.
  EXPECT_EQ(DigestHex(hash.Finish()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

#ifndef _WIN32
TEST(Sha256Test, SameAsSha256sumOfFilesWrittenHere) {
  testing::TempDir dir;
  const std::vector<std::size_t> kSizes = {0, 1, 55, 56, 64, 119, 120, 1000, (1 << 20) + 3};
  std::string command = "sha256sum";
  for (std::size_t size : kSizes) {
    std::string path = dir.File(std::to_string(size) + ".bin");
    testing::WriteFile(path, Noise(size, 7));
    command += " '" + path + "'";
  }
  // popen starts a shell and so succeeds even where sha256sum is lacking; that shows only later,
  // as a failing status with nothing printed.
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string printed;
  // A line too long for the buffer arrives in pieces, which the loop joins again.
  char part[256];
  while (std::fgets(part, sizeof part, pipe) != nullptr) printed += part;
  int status = pclose(pipe);
  if (status != 0 && printed.empty()) GTEST_SKIP() << "no sha256sum here";
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    std::vector<std::uint8_t> bytes = Noise(size, 7);
    // sha256sum prints the digest, two spaces and the path as given. The newline in the search
    // ties the match to the whole path.
    std::string line =
        DigestHex(Sha256Of(bytes.data(), size)) + "  " + dir.File(std::to_string(size) + ".bin");
    EXPECT_NE(printed.find(line + "\n"), std::string::npos) << printed;
  }
}
#endif

}  // namespace
}  // namespace Quorvel
