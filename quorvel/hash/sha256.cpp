/*
 * Computes SHA-256 over a message that arrives in pieces. Update compresses whole blocks into the
 * running state and keeps the remainder in the block buffer; Finish pads that remainder, appends
 * the bit length, writes out the state and resets the object for the next message. Between calls
 * the buffer holds fewer than 64 bytes, which both Update and Finish rely on.
 */
#include "quorvel/hash/sha256.hpp"

#include <algorithm>
#include <cstring>

namespace Quorvel {

namespace {

// Must equal the size of block_, which is filled up to this bound.
constexpr std::size_t kBlockBytes = 64;

constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Here n must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined.
inline std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Built from bytes with shifts: the compiler makes one load and a byte swap of it.
inline std::uint32_t BigEndian32(const std::uint8_t* p) {
  // The casts come before the shifts because a byte promotes to signed int, and a top byte of 0x80
  // or more would reach its sign bit.
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// One round with the working variables named in their turn: instead of moving all eight
// along, each call takes them rotated by one, so only d and h are written.
inline void Round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d,
                  std::uint32_t e, std::uint32_t f, std::uint32_t g, std::uint32_t& h,
                  std::uint32_t kw) {
  // The last bracket takes the bit of f where e has a 1 and the bit of g where it has a 0, without
  // needing a NOT.
  std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + (g ^ (e & (f ^ g))) + kw;
  // The last bracket is the majority of a, b and c, bit by bit.
  std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) | (c & (a | b)));
  d += t1;
  h = t1 + t2;
}

// The message schedule kept as a window of 16 words: word i + 16 replaces word i.
inline std::uint32_t Next(std::uint32_t (&w)[16], int i) {
  // Calls must run in ascending order from 16, since each overwrites the oldest word. For i = 16
  // this reads words 1, 14 and 9 and adds them into slot 0, which still holds word 0.
  std::uint32_t w15 = w[(i + 1) & 15];
  std::uint32_t w2 = w[(i + 14) & 15];
  std::uint32_t s0 = Rotr(w15, 7) ^ Rotr(w15, 18) ^ (w15 >> 3);
  std::uint32_t s1 = Rotr(w2, 17) ^ Rotr(w2, 19) ^ (w2 >> 10);
  w[i & 15] += s0 + w[(i + 9) & 15] + s1;
  return w[i & 15];
}

// Eight rounds from round `r`, the schedule's words from `word`.
template <typename Word>
inline void EightRounds(std::uint32_t (&v)[8], int r, Word word) {
  std::uint32_t& a = v[0];
  std::uint32_t& b = v[1];
  std::uint32_t& c = v[2];
  std::uint32_t& d = v[3];
  std::uint32_t& e = v[4];
  std::uint32_t& f = v[5];
  std::uint32_t& g = v[6];
  std::uint32_t& h = v[7];
  // Each call shifts the names by one place, so after eight rounds every variable is back in its
  // own slot of v and the next group can start from the same order.
  Round(a, b, c, d, e, f, g, h, kRound[r + 0] + word(r + 0));
  Round(h, a, b, c, d, e, f, g, kRound[r + 1] + word(r + 1));
  Round(g, h, a, b, c, d, e, f, kRound[r + 2] + word(r + 2));
  Round(f, g, h, a, b, c, d, e, kRound[r + 3] + word(r + 3));
  Round(e, f, g, h, a, b, c, d, kRound[r + 4] + word(r + 4));
  Round(d, e, f, g, h, a, b, c, kRound[r + 5] + word(r + 5));
  Round(c, d, e, f, g, h, a, b, kRound[r + 6] + word(r + 6));
  Round(b, c, d, e, f, g, h, a, kRound[r + 7] + word(r + 7));
}

// Compresses `count` whole blocks at `data` into `state`.
void Compress(std::array<std::uint32_t, 8>& state, const std::uint8_t* data, std::size_t count) {
  for (; count > 0; --count, data += kBlockBytes) {
    std::uint32_t w[16];
    std::uint32_t v[8];
    for (int i = 0; i < 8; ++i) v[i] = state[static_cast<std::size_t>(i)];
    // Fills the window as it goes, so the first sixteen rounds must run before next is used.
    auto load = [&](int i) {
      w[i] = BigEndian32(data + 4 * i);
      return w[i];
    };
    auto next = [&](int i) { return Next(w, i); };
    // Written out whole, so that every index is a constant.
    EightRounds(v, 0, load);
    EightRounds(v, 8, load);
    EightRounds(v, 16, next);
    EightRounds(v, 24, next);
    EightRounds(v, 32, next);
    EightRounds(v, 40, next);
    EightRounds(v, 48, next);
    EightRounds(v, 56, next);
    // The block's result is added to the state it started from, which is why the rounds work on
    // the copy v.
    for (int i = 0; i < 8; ++i) state[static_cast<std::size_t>(i)] += v[i];
  }
}

}  // namespace

Sha256::Sha256() noexcept : state_(), block_(), used_(0), length_(0) { Reset(); }

// The buffer need not be cleared, as bytes past used_ are overwritten before they are compressed.
void Sha256::Reset() noexcept {
  state_ = kInitial;
  used_ = 0;
  length_ = 0;
}

void Sha256::Update(const std::uint8_t* data, std::size_t size) noexcept {
  // Returns before memcpy could be handed a null pointer.
  if (size == 0) return;
  length_ += size;
  if (used_ > 0) {
    // Tops up a partial block first. With 60 bytes held and 100 arriving, 4 complete the block, 64
    // are compressed directly and 32 stay behind.
    std::size_t taken = std::min(size, kBlockBytes - used_);
    std::memcpy(block_.data() + used_, data, taken);
    used_ += taken;
    data += taken;
    size -= taken;
    if (used_ < kBlockBytes) return;
    Compress(state_, block_.data(), 1);
    used_ = 0;
  }
  // Whole blocks straight from the caller's bytes, with no copy.
  std::size_t whole = size / kBlockBytes;
  if (whole > 0) Compress(state_, data, whole);
  data += whole * kBlockBytes;
  size -= whole * kBlockBytes;
  if (size > 0) std::memcpy(block_.data(), data, size);
  used_ = size;
}

void Sha256::Update(std::string_view text) noexcept {
  Update(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

Sha256Digest Sha256::Finish() noexcept {
  // The length in bits, modulo 2^64 as the padding records it.
  std::uint64_t bits = length_ * 8;
  // There is always room for this byte, because used_ is at most 63 here.
  block_[used_++] = 0x80;
  // The length needs the last 8 bytes. A 55-byte message just fits with its marker (56); a 56-byte
  // one reaches 57 and needs a second block.
  if (used_ > kBlockBytes - 8) {
    std::memset(block_.data() + used_, 0, kBlockBytes - used_);
    Compress(state_, block_.data(), 1);
    used_ = 0;
  }
  std::memset(block_.data() + used_, 0, kBlockBytes - 8 - used_);
  for (std::size_t i = 0; i < 8; ++i) {
    // Stored with the highest byte first: a 3-byte message has 24 bits, so the last byte of the
    // block is 24 and the seven before it are 0.
    block_[kBlockBytes - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  Compress(state_, block_.data(), 1);
  Sha256Digest digest;
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      // Each state word is also written highest byte first, whatever the byte order of the
      // machine.
      digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    }
  }
  Reset();
  return digest;
}

Sha256Digest Sha256Of(const std::uint8_t* data, std::size_t size) noexcept {
  Sha256 hash;
  hash.Update(data, size);
  return hash.Finish();
}

std::string DigestHex(const Sha256Digest& digest) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(2 * digest.size(), '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // The high half of the byte comes first: 0xAF gives "af".
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return hex;
}

}  // namespace Quorvel
