#include "quorvel/diff/map_diff.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "quorvel/data/tag_data.hpp"
#include "quorvel/diff/internal/data_compare.hpp"
#include "quorvel/error.hpp"
#include "quorvel/fields/field_values.hpp"
#include "quorvel/hash/tag_hash.hpp"

namespace Quorvel {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::string Listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// The fields that follow from where things lie: they differ whenever a tag is added, removed,
// resized or moved, so they are layout, not an H of their own.
bool IsLayoutField(std::string_view name) {
  static constexpr std::array<std::string_view, 11> kLayout = {
      "FileSize",  "IndexOffset",     "MetaStart",     "MetaSize",
      "FileCount", "FileTableOffset", "FileTableSize", "TagsOffset",
      "MetaCount", "PrimaryMagic",    "SecondaryMagic"};
  return std::find(kLayout.begin(), kLayout.end(), name) != kLayout.end();
}

constexpr std::array<std::string_view, 6> kTagFields = {"Name", "Class", "Identifier",
                                                        "Size", "Data",  "Offset"};

// The header, index-header and magic fields of `map`, in the records' order.
struct RecordField {
  std::string_view Record;
  std::string_view Field;
  std::int64_t Value;
};

std::vector<RecordField> RecordFields(const Map& map) {
  std::vector<RecordField> fields;
  for (const NamedValue& value : HeaderValues(map.Header))
    fields.push_back({"Header", value.Name, value.Value});
  for (const NamedValue& value : IndexValues(map.Index))
    fields.push_back({"Index", value.Name, value.Value});
  fields.push_back({"Magic", "PrimaryMagic", map.PrimaryMagic});
  fields.push_back({"Magic", "SecondaryMagic", map.SecondaryMagic});
  return fields;
}

// What a caller asked for, checked and made quick to ask.
struct Asked {
  std::array<bool, 128> Listed{};  // by letter
  bool LettersGiven = false;
  std::set<std::string, std::less<>> Ignored;

  bool Ignores(std::string_view field) const { return Ignored.count(field) != 0; }
};

Asked Check(const DiffOptions& options, const Map& sample) {
  Asked asked;
  for (char letter : options.Letters) {
    if (DiffLetter::All.find(letter) == std::string_view::npos) {
      throw ArgumentError("the diff has no change kind '" + std::string(1, letter) +
                          "'; the kinds: " + std::string(DiffLetter::All));
    }
    asked.Listed[static_cast<unsigned char>(letter)] = true;
  }
  asked.LettersGiven = !options.Letters.empty();
  if (!asked.LettersGiven) {
    for (char letter : DiffLetter::All) asked.Listed[static_cast<unsigned char>(letter)] = true;
    asked.Listed[static_cast<unsigned char>(DiffLetter::OnlyMoved)] = false;
  }
  std::vector<std::string_view> names;
  for (const RecordField& field : RecordFields(sample)) names.push_back(field.Field);
  names.insert(names.end(), kTagFields.begin(), kTagFields.end());
  for (const std::string& field : options.IgnoreFields) {
    if (std::find(names.begin(), names.end(), field) == names.end()) {
      throw ArgumentError("the diff has no field \"" + field +
                          "\" to ignore; the fields: " + Listed(names));
    }
    asked.Ignored.insert(field);
  }
  switch (options.Key) {
    case DiffKey::Auto:
    case DiffKey::Name:
    case DiffKey::Identifier:
    case DiffKey::Position:
      break;
    default:
      throw ArgumentError("the diff has no such key; the keys: auto, name, id, position");
  }
  options.Filter.Validate();
  return asked;
}

// A tag of one side, keyed by a hash of what pairs it; the side in the top bit of Tag. Eight
// bytes, for two million of them are sorted: a table holds fewer than 2^31 tags (its count
// is an int32), and hashes that 32 bits do not tell apart are told apart by their keys.
struct Keyed {
  std::uint32_t Hash;
  std::uint32_t Tag;
};

constexpr std::uint32_t kSideB = std::uint32_t{1} << 31;
// A tag left out of a rule's keys (paired already, or without the key).
constexpr std::uint32_t kTaken = ~std::uint32_t{0};
// No partner, in the pairing's own arrays.
constexpr std::uint32_t kFree = ~std::uint32_t{0};

std::uint64_t Mix(std::uint64_t x) {
  // A full-avalanche finaliser: identifiers that differ in few bits spread over every bucket.
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// Calls f(begin, end) over [0, count) cut in `threads` parts, one a thread, the calling one
// among them; with no more threads to be had, the calling one does the rest. `f` must not
// throw.
template <typename F>
void InParallel(std::size_t count, std::size_t threads, F f) {
  // Below this, starting a thread costs more than it saves.
  constexpr std::size_t kLeast = 1 << 15;
  threads = std::max<std::size_t>(1, std::min(threads, count / kLeast));
  if (threads == 1) {
    f(std::size_t{0}, count);
    return;
  }
  std::vector<std::thread> helpers;
  std::size_t done = 0;
  for (std::size_t k = 1; k < threads; ++k) {
    std::size_t begin = count * (k - 1) / threads;
    std::size_t end = count * k / threads;
    try {
      helpers.emplace_back(f, begin, end);
    } catch (const std::system_error&) {
      break;
    }
    done = end;
  }
  f(done, count);
  for (std::thread& helper : helpers) helper.join();
}

// Calls f(part) for each part in [0, parts), one a thread, the calling one among them; with no
// more threads to be had, the calling one does the rest. `f` must not throw.
template <typename F>
void RunParts(std::size_t parts, F f) {
  std::vector<std::thread> helpers;
  std::size_t started = 1;
  for (; started < parts; ++started) {
    try {
      helpers.emplace_back(f, started);
    } catch (const std::system_error&) {
      break;
    }
  }
  f(std::size_t{0});
  for (std::size_t part = started; part < parts; ++part) f(part);
  for (std::thread& helper : helpers) helper.join();
}

// Orders by hash, then side, then number. A counting pass on the hash's top bits spreads the
// tags over buckets of a few hundred each, in the order they came (side, then number), then
// each bucket is sorted within the cache: a plain sort of millions of them costs more than the
// rest of a diff. Both passes, and the buckets' sorting, are shared among the threads.
void SortKeyed(std::vector<Keyed>& keyed, std::size_t threads) {
  auto less = [](const Keyed& l, const Keyed& r) {
    return (std::uint64_t{l.Hash} << 32 | l.Tag) < (std::uint64_t{r.Hash} << 32 | r.Tag);
  };
  if (keyed.size() < (std::size_t{1} << 16)) {
    std::sort(keyed.begin(), keyed.end(), less);
    return;
  }
  const std::size_t parts =
      std::max<std::size_t>(1, std::min(threads, keyed.size() / (std::size_t{1} << 15)));
  // Alone, buckets of a few tags each; shared, fewer buckets, so that each part's counts of
  // them stay small.
  const int kBits = parts == 1 ? 18 : 14;
  const std::size_t kBuckets = std::size_t{1} << kBits;
  auto slice = [&](std::size_t part) {
    return std::make_pair(keyed.size() * part / parts, keyed.size() * (part + 1) / parts);
  };
  // Each part's count per bucket, then where each part's tags of each bucket go.
  std::vector<std::size_t> at(parts * kBuckets, 0);
  RunParts(parts, [&](std::size_t part) {
    auto [from, to] = slice(part);
    std::size_t* counts = at.data() + part * kBuckets;
    for (std::size_t k = from; k < to; ++k) ++counts[keyed[k].Hash >> (32 - kBits)];
  });
  std::vector<std::size_t> starts(kBuckets + 1, 0);
  std::size_t running = 0;
  for (std::size_t b = 0; b < kBuckets; ++b) {
    starts[b] = running;
    for (std::size_t part = 0; part < parts; ++part) {
      std::size_t count = at[part * kBuckets + b];
      at[part * kBuckets + b] = running;
      running += count;
    }
  }
  starts[kBuckets] = running;
  std::vector<Keyed> spread(keyed.size());
  RunParts(parts, [&](std::size_t part) {
    auto [from, to] = slice(part);
    std::size_t* next = at.data() + part * kBuckets;
    for (std::size_t k = from; k < to; ++k)
      spread[next[keyed[k].Hash >> (32 - kBits)]++] = keyed[k];
  });
  RunParts(parts, [&](std::size_t part) {
    for (std::size_t b = kBuckets * part / parts; b < kBuckets * (part + 1) / parts; ++b) {
      auto first = spread.begin() + static_cast<std::ptrdiff_t>(starts[b]);
      auto last = spread.begin() + static_cast<std::ptrdiff_t>(starts[b + 1]);
      if (last - first > 1) std::sort(first, last, less);
    }
  });
  keyed.swap(spread);
}

// Eight bytes a step, each mixed in by a multiply; Mix() afterwards spreads the result. A
// crafted set of names that share a hash costs a sort of that set, never more.
std::uint64_t HashText(std::string_view text, std::uint64_t seed) {
  std::uint64_t h = seed ^ (text.size() * 0x9E3779B97F4A7C15ULL);
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * 0xff51afd7ed558ccdULL;
    h ^= h >> 29;
  }
  std::uint64_t tail = 0;
  if (i < text.size() && text.size() >= 8) {
    // The last eight bytes, some of them hashed already: one load, not a loop.
    std::memcpy(&tail, text.data() + text.size() - 8, 8);
  } else {
    for (std::size_t k = 0; i + k < text.size(); ++k)
      tail |= std::uint64_t{static_cast<unsigned char>(text[i + k])} << (8 * k);
  }
  return (h ^ tail) * 0xc4ceb9fe1a85ec53ULL;
}

// Both tables and what the pairing has found so far.
class Pairing {
 public:
  Pairing(const MapFile& a, const MapFile& b, bool data, std::size_t threads)
      : a_(a),
        b_(b),
        objA_(a.Contents().Objects),
        objB_(b.Contents().Objects),
        data_(data),
        threads_(threads) {
    partnerA_.assign(objA_.Size.size(), kFree);
    partnerB_.assign(objB_.Size.size(), kFree);
    ruleA_.assign(objA_.Size.size(), PairRule::Name);
    ambiguousA_.assign(objA_.Size.size(), 0);
    ambiguousB_.assign(objB_.Size.size(), 0);
  }

  void ByName() {
    Run(
        PairRule::Name,
        [](const MapObjectInfo& objects, std::size_t n) { return !objects.Name[n].empty(); },
        [](const MapObjectInfo& objects, std::size_t n) {
          return Mix(HashText(objects.Name[n], HashText(objects.Class[n], 0)));
        },
        [](const MapObjectInfo& x, std::size_t i, const MapObjectInfo& y, std::size_t j) {
          int c = x.Class[i].compare(y.Class[j]);
          return c != 0 ? c : x.Name[i].compare(y.Name[j]);
        });
  }

  void ByIdentifier() {
    Run(
        PairRule::Identifier, [](const MapObjectInfo&, std::size_t) { return true; },
        [](const MapObjectInfo& objects, std::size_t n) {
          return Mix(static_cast<std::uint32_t>(objects.Identifier[n]));
        },
        [](const MapObjectInfo& x, std::size_t i, const MapObjectInfo& y, std::size_t j) {
          return x.Identifier[i] < y.Identifier[j] ? -1 : x.Identifier[i] > y.Identifier[j];
        });
  }

  void ByContent() {
    HashUnpaired();
    Run(
        PairRule::Content,
        [this](const MapObjectInfo& objects, std::size_t n) {
          return Digest(objects, n) != nullptr;
        },
        [this](const MapObjectInfo& objects, std::size_t n) {
          const Sha256Digest& d = *Digest(objects, n);
          std::uint64_t h = 0;
          for (std::size_t i = 0; i < 8; ++i) h = (h << 8) | d[i];
          return h;
        },
        [this](const MapObjectInfo& x, std::size_t i, const MapObjectInfo& y, std::size_t j) {
          const Sha256Digest& l = *Digest(x, i);
          const Sha256Digest& r = *Digest(y, j);
          return l < r ? -1 : r < l;
        });
  }

  void ByPosition() {
    std::size_t count = std::min(partnerA_.size(), partnerB_.size());
    for (std::size_t n = 0; n < count; ++n) Pair(n, n, PairRule::Position, false);
  }

  std::size_t PartnerA(std::size_t n) const { return partnerA_[n] == kFree ? kNone : partnerA_[n]; }
  std::size_t PartnerB(std::size_t n) const { return partnerB_[n] == kFree ? kNone : partnerB_[n]; }
  PairRule RuleA(std::size_t n) const { return ruleA_[n]; }
  bool AmbiguousA(std::size_t n) const { return ambiguousA_[n] != 0; }
  bool AmbiguousB(std::size_t n) const { return ambiguousB_[n] != 0; }

 private:
  // The tags still unpaired that `takes`, grouped by key; each group paired.
  template <typename Takes, typename KeyHash, typename KeyCompare>
  void Run(PairRule rule, Takes takes, KeyHash hash, KeyCompare compare) {
    // With no tag left on one side, nothing pairs and nothing is a guess.
    auto openA = static_cast<std::size_t>(std::count(partnerA_.begin(), partnerA_.end(), kFree));
    auto openB = static_cast<std::size_t>(std::count(partnerB_.begin(), partnerB_.end(), kFree));
    if (openA == 0 || openB == 0) return;
    const std::size_t countA = partnerA_.size();
    const std::size_t total = countA + partnerB_.size();
    std::vector<Keyed> keyed;
    if ((openA + openB) * 8 < total) {
      // A few left by the rules before: those alone, on this thread.
      keyed.reserve(openA + openB);
      for (std::size_t n = 0; n < countA; ++n) {
        if (partnerA_[n] == kFree && takes(objA_, n)) {
          keyed.push_back(
              {static_cast<std::uint32_t>(hash(objA_, n) >> 32), static_cast<std::uint32_t>(n)});
        }
      }
      for (std::size_t n = 0; n < partnerB_.size(); ++n) {
        if (partnerB_[n] == kFree && takes(objB_, n)) {
          keyed.push_back({static_cast<std::uint32_t>(hash(objB_, n) >> 32),
                           static_cast<std::uint32_t>(n) | kSideB});
        }
      }
    } else {
      // Both tables' keys hashed on the threads, in place: A's tags first, then B's.
      keyed.resize(total);
      InParallel(total, threads_, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
          bool sideB = k >= countA;
          std::size_t n = sideB ? k - countA : k;
          const MapObjectInfo& objects = sideB ? objB_ : objA_;
          bool open = (sideB ? partnerB_[n] : partnerA_[n]) == kFree && takes(objects, n);
          auto number = static_cast<std::uint32_t>(n);
          keyed[k] = {open ? static_cast<std::uint32_t>(hash(objects, n) >> 32) : 0,
                      open ? (sideB ? number | kSideB : number) : kTaken};
        }
      });
      keyed.erase(std::remove_if(keyed.begin(), keyed.end(),
                                 [](const Keyed& k) { return k.Tag == kTaken; }),
                  keyed.end());
    }
    // By hash, then side, then number: a group comes out with A's tags, then B's, each in
    // table order.
    SortKeyed(keyed, threads_);
    auto keyCompare = [&](const Keyed& l, const Keyed& r) {
      return compare(Objects(l.Tag), l.Tag & ~kSideB, Objects(r.Tag), r.Tag & ~kSideB);
    };
    std::vector<std::size_t> groupA;
    std::vector<std::size_t> groupB;
    auto resolve = [&](std::vector<Keyed>::iterator first, std::vector<Keyed>::iterator last) {
      groupA.clear();
      groupB.clear();
      for (auto it = first; it != last; ++it) {
        (it->Tag & kSideB ? groupB : groupA).push_back(it->Tag & ~kSideB);
      }
      Group(rule, groupA, groupB);
    };
    // Most keys are one tag on each side: those are checked afterwards in A's table order,
    // which reads both tables about in order rather than in hash order.
    if (data_) HashShared(keyed);
    std::vector<std::uint32_t> single(partnerA_.size(), kFree);
    bool anySingle = false;
    for (auto first = keyed.begin(); first != keyed.end();) {
      auto last = first;
      while (last != keyed.end() && last->Hash == first->Hash) ++last;
      bool oneSide = (first->Tag & kSideB) == ((last - 1)->Tag & kSideB);
      if (oneSide && last - first == 1) {
        // a key on one side alone pairs nothing and leaves nothing to guess
      } else if (last - first == 2 && !oneSide) {
        single[first->Tag] = (first + 1)->Tag & ~kSideB;
        anySingle = true;
      } else if (std::all_of(first, last,
                             [&](const Keyed& k) { return keyCompare(*first, k) == 0; })) {
        resolve(first, last);
      } else {
        // Keys that share a hash: ordered by key, the stable sort keeps side and number order.
        std::stable_sort(first, last,
                         [&](const Keyed& l, const Keyed& r) { return keyCompare(l, r) < 0; });
        for (auto sub = first; sub != last;) {
          auto end = sub;
          while (end != last && keyCompare(*sub, *end) == 0) ++end;
          resolve(sub, end);
          sub = end;
        }
      }
      first = last;
    }
    if (!anySingle) return;
    // Each B tag is some one A tag's at most: the threads pair tags of their own.
    InParallel(single.size(), threads_, [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        std::size_t j = single[i];
        // Two keys that only share a hash pair nothing, each alone on its side.
        if (j != kFree && compare(objA_, i, objB_, j) == 0) Pair(i, j, rule, false);
      }
    });
  }

  // One key's tags: identical ones pair first, then the rest in table order.
  void Group(PairRule rule, const std::vector<std::size_t>& as,
             const std::vector<std::size_t>& bs) {
    // A guess only when there were tags on both sides to choose among.
    bool ambiguous = !as.empty() && !bs.empty() && as.size() != bs.size();
    if (as.empty() || bs.empty()) {
      for (std::size_t n : as) ambiguousA_[n] |= ambiguous ? 1 : 0;
      for (std::size_t n : bs) ambiguousB_[n] |= ambiguous ? 1 : 0;
      return;
    }
    if (as.size() == 1 && bs.size() == 1) {
      Pair(as[0], bs[0], rule, false);
      return;
    }
    if (data_) HashGroup(as, bs);
    // Identical: every field but where it lies, and with data the same digest.
    auto sameTag = [&](std::size_t i, std::size_t j) {
      if (objA_.Class[i] != objB_.Class[j] || objA_.Name[i] != objB_.Name[j] ||
          objA_.Identifier[i] != objB_.Identifier[j] || objA_.Size[i] != objB_.Size[j]) {
        return false;
      }
      if (!data_) return true;
      const Sha256Digest* l = Digest(objA_, i);
      const Sha256Digest* r = Digest(objB_, j);
      return l != nullptr && r != nullptr && *l == *r;
    };
    auto order = [&](const MapObjectInfo& x, std::size_t i, const MapObjectInfo& y, std::size_t j) {
      if (int c = x.Class[i].compare(y.Class[j])) return c < 0;
      if (int c = x.Name[i].compare(y.Name[j])) return c < 0;
      if (x.Identifier[i] != y.Identifier[j]) return x.Identifier[i] < y.Identifier[j];
      if (x.Size[i] != y.Size[j]) return x.Size[i] < y.Size[j];
      if (data_) {
        const Sha256Digest* l = Digest(x, i);
        const Sha256Digest* r = Digest(y, j);
        if ((l == nullptr) != (r == nullptr)) return l == nullptr;
        if (l != nullptr && *l != *r) return *l < *r;
      }
      return false;
    };
    // Both sides ordered by their fields (table order among equals), walked together.
    std::vector<std::size_t> sortedA = as;
    std::vector<std::size_t> sortedB = bs;
    std::stable_sort(sortedA.begin(), sortedA.end(),
                     [&](std::size_t i, std::size_t j) { return order(objA_, i, objA_, j); });
    std::stable_sort(sortedB.begin(), sortedB.end(),
                     [&](std::size_t i, std::size_t j) { return order(objB_, i, objB_, j); });
    for (std::size_t x = 0, y = 0; x < sortedA.size() && y < sortedB.size();) {
      std::size_t i = sortedA[x];
      std::size_t j = sortedB[y];
      if (sameTag(i, j)) {
        Pair(i, j, rule, ambiguous);
        ++x;
        ++y;
      } else if (order(objA_, i, objB_, j)) {
        ++x;
      } else {
        ++y;
      }
    }
    std::size_t y = 0;
    for (std::size_t i : as) {
      if (partnerA_[i] != kFree) continue;
      while (y < bs.size() && partnerB_[bs[y]] != kFree) ++y;
      if (y == bs.size()) break;
      Pair(i, bs[y], rule, ambiguous);
    }
    for (std::size_t n : as) {
      if (partnerA_[n] == kFree) ambiguousA_[n] |= ambiguous ? 1 : 0;
    }
    for (std::size_t n : bs) {
      if (partnerB_[n] == kFree) ambiguousB_[n] |= ambiguous ? 1 : 0;
    }
  }

  void Pair(std::size_t i, std::size_t j, PairRule rule, bool ambiguous) {
    partnerA_[i] = static_cast<std::uint32_t>(j);
    partnerB_[j] = static_cast<std::uint32_t>(i);
    ruleA_[i] = rule;
    ambiguousA_[i] = ambiguous ? 1 : 0;
    ambiguousB_[j] = ambiguous ? 1 : 0;
  }

  const MapObjectInfo& Objects(std::uint32_t tag) const { return tag & kSideB ? objB_ : objA_; }

  // The digest of a tag already hashed, or null when its data is not within its file.
  const Sha256Digest* Digest(const MapObjectInfo& objects, std::size_t n) const {
    const auto& digests = &objects == &objA_ ? digestsA_ : digestsB_;
    const std::optional<Sha256Digest>& d = digests[n];
    return d ? &*d : nullptr;
  }

  void Hash(const MapFile& file, std::vector<std::optional<Sha256Digest>>& digests,
            std::vector<char>& hashed, const std::vector<std::size_t>& numbers) {
    if (digests.empty()) {
      digests.resize(file.TagCount());
      hashed.assign(file.TagCount(), 0);
    }
    std::vector<std::size_t> wanted;
    for (std::size_t n : numbers) {
      if (!hashed[n]) {
        hashed[n] = 1;
        wanted.push_back(n);
      }
    }
    if (wanted.empty()) return;
    std::vector<std::optional<Sha256Digest>> made = HashTags(file, wanted, threads_);
    for (std::size_t k = 0; k < wanted.size(); ++k) digests[wanted[k]] = made[k];
  }

  void HashGroup(const std::vector<std::size_t>& as, const std::vector<std::size_t>& bs) {
    Hash(a_, digestsA_, hashedA_, as);
    Hash(b_, digestsB_, hashedB_, bs);
  }

  // With data, identical tags within a shared key are told by their digests: those of every
  // tag whose hash more than one tag a side shares are made at once, not a group at a time.
  void HashShared(const std::vector<Keyed>& keyed) {
    std::vector<std::size_t> numbersA;
    std::vector<std::size_t> numbersB;
    for (auto first = keyed.begin(); first != keyed.end();) {
      auto last = first;
      while (last != keyed.end() && last->Hash == first->Hash) ++last;
      bool oneSide = (first->Tag & kSideB) == ((last - 1)->Tag & kSideB);
      if (!oneSide && last - first > 2) {
        for (auto it = first; it != last; ++it) {
          (it->Tag & kSideB ? numbersB : numbersA).push_back(it->Tag & ~kSideB);
        }
      }
      first = last;
    }
    Hash(a_, digestsA_, hashedA_, numbersA);
    Hash(b_, digestsB_, hashedB_, numbersB);
  }

  void HashUnpaired() {
    std::vector<std::size_t> numbers;
    for (std::size_t n = 0; n < partnerA_.size(); ++n) {
      if (partnerA_[n] == kFree) numbers.push_back(n);
    }
    Hash(a_, digestsA_, hashedA_, numbers);
    numbers.clear();
    for (std::size_t n = 0; n < partnerB_.size(); ++n) {
      if (partnerB_[n] == kFree) numbers.push_back(n);
    }
    Hash(b_, digestsB_, hashedB_, numbers);
  }

  const MapFile& a_;
  const MapFile& b_;
  const MapObjectInfo& objA_;
  const MapObjectInfo& objB_;
  bool data_;
  std::size_t threads_;
  std::vector<std::uint32_t> partnerA_;
  std::vector<std::uint32_t> partnerB_;
  std::vector<PairRule> ruleA_;
  std::vector<char> ambiguousA_;
  std::vector<char> ambiguousB_;
  // Hashed only where needed: duplicate keys, and tags left for content.
  std::vector<std::optional<Sha256Digest>> digestsA_;
  std::vector<std::optional<Sha256Digest>> digestsB_;
  std::vector<char> hashedA_;
  std::vector<char> hashedB_;
};

// The part of a name up to its last '\\', empty for a name in no folder.
std::string_view FolderOf(std::string_view name) {
  std::size_t last = name.rfind('\\');
  return last == std::string_view::npos ? std::string_view() : name.substr(0, last);
}

std::int64_t Bytes(std::int32_t size) { return size > 0 ? size : 0; }

// Counts, lists and sums the changes as they are found.
class Collector {
 public:
  Collector(const DiffOptions& options, const Asked& asked, const Map& mapA, const Map& mapB,
            MapDiff& diff)
      : asked_(asked), diff_(diff), mapA_(mapA), mapB_(mapB) {
    if (!options.Filter.Classes.empty() || options.Filter.NameGlob || options.Filter.Identifier) {
      filtered_ = true;
      takenA_.assign(mapA.Objects.Size.size(), 0);
      takenB_.assign(mapB.Objects.Size.size(), 0);
      for (std::size_t n : SelectTags(mapA, options.Filter)) takenA_[n] = 1;
      for (std::size_t n : SelectTags(mapB, options.Filter)) takenB_[n] = 1;
    }
  }

  void Field(const RecordField& a, const RecordField& b) {
    bool layout = IsLayoutField(a.Field);
    char letter = layout ? DiffLetter::OnlyMoved : DiffLetter::HeaderChanged;
    if (layout) {
      ++diff_.Counts.LayoutFields;
    } else {
      ++diff_.Counts.HeaderChanged;
    }
    if (asked_.Listed[static_cast<unsigned char>(letter)]) {
      diff_.Fields.push_back({a.Record, a.Field, a.Value, b.Value, layout});
    } else if (!layout || asked_.LettersGiven) {
      ++diff_.FilteredOut;
    }
  }

  // A tag's change with its letters in Status; nothing for none.
  void Change(TagChange change) {
    if (change.Status.empty()) return;
    const std::string& status = change.Status;
    bool onlyMoved = status.size() == 1 && status[0] == DiffLetter::OnlyMoved;
    for (char letter : status) Count(letter);
    if (change.Ambiguous) ++diff_.Counts.Ambiguous;
    bool taken = !filtered_ || (change.NumberA && takenA_[*change.NumberA]) ||
                 (change.NumberB && takenB_[*change.NumberB]);
    bool lettered = std::any_of(status.begin(), status.end(), [&](char letter) {
      return asked_.Listed[static_cast<unsigned char>(letter)];
    });
    if (taken && lettered) {
      Stat(change);
      diff_.Tags.push_back(std::move(change));
    } else if (!onlyMoved || asked_.LettersGiven) {
      ++diff_.FilteredOut;
    }
  }

  void Finish() {
    for (auto& [code, stat] : stats_) {
      if (stat.BytesAdded != 0 || stat.BytesRemoved != 0 || stat.BytesChanged != 0)
        diff_.Stat.push_back(std::move(stat));
    }
  }

 private:
  void Count(char letter) {
    DiffCounts& counts = diff_.Counts;
    switch (letter) {
      case DiffLetter::Added:
        ++counts.Added;
        break;
      case DiffLetter::Removed:
        ++counts.Removed;
        break;
      case DiffLetter::Renamed:
        ++counts.Renamed;
        break;
      case DiffLetter::ClassChanged:
        ++counts.ClassChanged;
        break;
      case DiffLetter::IdentifierChanged:
        ++counts.IdentifierChanged;
        break;
      case DiffLetter::Resized:
        ++counts.Resized;
        break;
      case DiffLetter::DataChanged:
        ++counts.DataChanged;
        break;
      case DiffLetter::OnlyMoved:
        ++counts.OnlyMoved;
        break;
      default:
        break;
    }
  }

  ClassStat& StatOf(std::string_view code) {
    ClassStat& stat = stats_[std::string(code)];
    if (stat.Class.empty()) stat.Class = code;
    return stat;
  }

  // A listed change's bytes, under B's class when there is a B side (the class it now has).
  void Stat(const TagChange& change) {
    const MapObjectInfo& a = mapA_.Objects;
    const MapObjectInfo& b = mapB_.Objects;
    if (!change.NumberA) {
      StatOf(b.Class[*change.NumberB]).BytesAdded += Bytes(b.Size[*change.NumberB]);
      return;
    }
    if (!change.NumberB) {
      StatOf(a.Class[*change.NumberA]).BytesRemoved += Bytes(a.Size[*change.NumberA]);
      return;
    }
    std::int64_t before = Bytes(a.Size[*change.NumberA]);
    std::int64_t after = Bytes(b.Size[*change.NumberB]);
    if (change.Status.find(DiffLetter::Resized) != std::string::npos && before != after) {
      ClassStat& stat = StatOf(b.Class[*change.NumberB]);
      (after > before ? stat.BytesAdded : stat.BytesRemoved) +=
          after > before ? after - before : before - after;
    }
    if (change.BytesDiffering)
      StatOf(b.Class[*change.NumberB]).BytesChanged += *change.BytesDiffering;
  }

  const Asked& asked_;
  MapDiff& diff_;
  const Map& mapA_;
  const Map& mapB_;
  bool filtered_ = false;
  std::vector<char> takenA_;
  std::vector<char> takenB_;
  std::map<std::string, ClassStat> stats_;
};

}  // namespace

bool MapDiff::HasAny(std::string_view letters) const {
  bool any = false;
  for (char letter : letters) {
    switch (letter) {
      case DiffLetter::Added:
        any |= Counts.Added > 0;
        break;
      case DiffLetter::Removed:
        any |= Counts.Removed > 0;
        break;
      case DiffLetter::Renamed:
        any |= Counts.Renamed > 0;
        break;
      case DiffLetter::ClassChanged:
        any |= Counts.ClassChanged > 0;
        break;
      case DiffLetter::IdentifierChanged:
        any |= Counts.IdentifierChanged > 0;
        break;
      case DiffLetter::Resized:
        any |= Counts.Resized > 0;
        break;
      case DiffLetter::DataChanged:
        any |= Counts.DataChanged > 0;
        break;
      case DiffLetter::HeaderChanged:
        any |= Counts.HeaderChanged > 0;
        break;
      case DiffLetter::OnlyMoved:
        any |= Counts.OnlyMoved > 0 || Counts.LayoutFields > 0;
        break;
      default:
        throw ArgumentError("the diff has no change kind '" + std::string(1, letter) +
                            "'; the kinds: " + std::string(DiffLetter::All));
    }
  }
  return any;
}

MapDiff DiffMaps(const MapFile& a, const MapFile& b, const DiffOptions& options) {
  const Map& mapA = a.Contents();
  const Map& mapB = b.Contents();
  const Asked asked = Check(options, mapA);
  MapDiff diff;
  diff.PathA = a.Path();
  diff.PathB = b.Path();
  diff.DataCompared = options.Data;
  Collector collect(options, asked, mapA, mapB, diff);

  std::vector<RecordField> fieldsA = RecordFields(mapA);
  std::vector<RecordField> fieldsB = RecordFields(mapB);
  for (std::size_t k = 0; k < fieldsA.size(); ++k) {
    if (fieldsA[k].Value != fieldsB[k].Value && !asked.Ignores(fieldsA[k].Field))
      collect.Field(fieldsA[k], fieldsB[k]);
  }

  Pairing pairing(a, b, options.Data, options.Threads);
  switch (options.Key) {
    case DiffKey::Auto:
      pairing.ByName();
      pairing.ByIdentifier();
      if (options.Data) pairing.ByContent();
      break;
    case DiffKey::Name:
      pairing.ByName();
      break;
    case DiffKey::Identifier:
      pairing.ByIdentifier();
      break;
    case DiffKey::Position:
      pairing.ByPosition();
      break;
  }

  const MapObjectInfo& objA = mapA.Objects;
  const MapObjectInfo& objB = mapB.Objects;
  std::vector<std::optional<internal::DataDifference>> differences;
  std::vector<std::size_t> compared;  // A's number to its pair's place in `differences`
  if (options.Data && !asked.Ignores("Data")) {
    compared.assign(objA.Size.size(), kNone);
    std::vector<internal::DataPair> pairs;
    for (std::size_t i = 0; i < objA.Size.size(); ++i) {
      std::size_t j = pairing.PartnerA(i);
      if (j == kNone || objA.Size[i] != objB.Size[j] || objA.Size[i] <= 0) continue;
      if (!DataWithinFile(mapA, i, a.Length()) || !DataWithinFile(mapB, j, b.Length())) continue;
      compared[i] = pairs.size();
      pairs.push_back({i, j});
    }
    differences = internal::CompareData(a, b, pairs, options.Threads);
  }

  // Each pair's letters found on the threads, as bits; the changes made from them in order.
  enum : std::uint8_t { kR = 1, kFolder = 2, kK = 4, kI = 8, kS = 16, kMoved = 32 };
  const bool names = !asked.Ignores("Name");
  const bool classes = !asked.Ignores("Class");
  const bool identifiers = !asked.Ignores("Identifier");
  const bool sizes = !asked.Ignores("Size");
  const bool moves = !asked.Ignores("Offset");
  std::vector<std::uint8_t> found(objA.Size.size(), 0);
  InParallel(found.size(), options.Threads, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      std::size_t j = pairing.PartnerA(i);
      if (j == kNone) continue;
      std::uint8_t bits = 0;
      // What paired them is the same on both sides, and needs no comparing.
      PairRule rule = pairing.RuleA(i);
      bool byName = rule == PairRule::Name;
      if (names && !byName && objA.Name[i] != objB.Name[j]) {
        bits |= kR;
        if (FolderOf(objA.Name[i]) != FolderOf(objB.Name[j])) bits |= kFolder;
      }
      if (classes && !byName && objA.Class[i] != objB.Class[j]) bits |= kK;
      if (identifiers && rule != PairRule::Identifier && objA.Identifier[i] != objB.Identifier[j])
        bits |= kI;
      if (sizes && objA.Size[i] != objB.Size[j]) bits |= kS;
      if (moves && (i != j || objA.Offset[i] != objB.Offset[j] ||
                    FileOffsetOf(mapA, i) != FileOffsetOf(mapB, j))) {
        bits |= kMoved;
      }
      found[i] = bits;
    }
  });

  for (std::size_t i = 0; i < objA.Size.size(); ++i) {
    std::size_t j = pairing.PartnerA(i);
    bool dataChanged = !compared.empty() && compared[i] != kNone && differences[compared[i]];
    if (j != kNone && found[i] == 0 && !dataChanged) continue;  // the same, where it was
    TagChange change;
    change.NumberA = i;
    if (j == kNone) {
      change.Status = std::string(1, DiffLetter::Removed);
      change.Ambiguous = pairing.AmbiguousA(i);
      collect.Change(std::move(change));
      continue;
    }
    change.NumberB = j;
    change.Rule = pairing.RuleA(i);
    change.Ambiguous = pairing.AmbiguousA(i);
    std::string& status = change.Status;
    std::uint8_t bits = found[i];
    if (bits & kR) status += DiffLetter::Renamed;
    change.FolderChanged = (bits & kFolder) != 0;
    if (bits & kK) status += DiffLetter::ClassChanged;
    if (bits & kI) status += DiffLetter::IdentifierChanged;
    if (bits & kS) status += DiffLetter::Resized;
    if (dataChanged) {
      status += DiffLetter::DataChanged;
      change.FirstDifference = differences[compared[i]]->First;
      change.BytesDiffering = differences[compared[i]]->Count;
    }
    if (status.empty() && (bits & kMoved)) status += DiffLetter::OnlyMoved;
    collect.Change(std::move(change));
  }
  for (std::size_t j = 0; j < objB.Size.size(); ++j) {
    if (pairing.PartnerB(j) != kNone) continue;
    TagChange change;
    change.Status = std::string(1, DiffLetter::Added);
    change.NumberB = j;
    change.Ambiguous = pairing.AmbiguousB(j);
    collect.Change(std::move(change));
  }
  collect.Finish();

  const DiffCounts& counts = diff.Counts;
  if (counts.Added + counts.Removed + counts.Renamed + counts.ClassChanged +
          counts.IdentifierChanged + counts.Resized + counts.DataChanged + counts.HeaderChanged >
      0) {
    diff.Verdict = DiffVerdict::Different;
  } else if (counts.OnlyMoved + counts.LayoutFields > 0) {
    diff.Verdict = DiffVerdict::SameTagsAndData;
  }
  return diff;
}

std::string_view VerdictText(DiffVerdict verdict) noexcept {
  switch (verdict) {
    case DiffVerdict::Identical:
      return "identical";
    case DiffVerdict::SameTagsAndData:
      return "same tags and data, different layout";
    case DiffVerdict::Different:
      return "different";
  }
  return "different";
}

std::string_view PairRuleName(PairRule rule) noexcept {
  switch (rule) {
    case PairRule::Name:
      return "name";
    case PairRule::Identifier:
      return "id";
    case PairRule::Content:
      return "content";
    case PairRule::Position:
      return "position";
  }
  return "name";
}

}  // namespace Quorvel
