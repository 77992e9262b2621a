#ifndef QUORVEL_HASH_TAG_HASH_HPP_
#define QUORVEL_HASH_TAG_HASH_HPP_

/// \file
/// \brief The SHA-256 of tags' data, read from the map in chunks, never unpacked: each equals
/// `sha256sum` of the file `extract` writes for the tag.

#include <cstddef>
#include <optional>
#include <vector>

#include "quorvel/data/map_file.hpp"
#include "quorvel/export.hpp"
#include "quorvel/hash/sha256.hpp"

namespace Quorvel {

/// The SHA-256 of tag `number`'s data, or nothing when the data is not within the file (see
/// DataWithinFile()). The data is read in chunks: memory stays small whatever its size.
/// Throws TagNumberError for a number past the table; MapChangedError when the file changed
/// since its table was read; EndOfStreamError when it was cut meanwhile; ReadError when the
/// system fails a read. Threads: may be called from many at once on one MapFile.
QUORVEL_API std::optional<Sha256Digest> HashTagData(const MapFile& file, std::size_t number);

/// The SHA-256 of the data of each tag in `numbers`, in that order, as HashTagData() gives it
/// (a number may come more than once). Read on up to `threads` threads, the calling one among
/// them (0 and 1 mean the calling thread alone); fewer when the system cannot start more. The
/// digests do not depend on the number of threads.
/// Throws TagNumberError, before anything is read, when a number is past the table;
/// MapChangedError when the file changed before or during the reading; EndOfStreamError,
/// ReadError as HashTagData(), for the first tag in `numbers` that fails; std::bad_alloc.
QUORVEL_API std::vector<std::optional<Sha256Digest>> HashTags(
    const MapFile& file, const std::vector<std::size_t>& numbers, std::size_t threads = 1);

/// The same for every tag of the table, in table order.
QUORVEL_API std::vector<std::optional<Sha256Digest>> HashTags(const MapFile& file,
                                                              std::size_t threads = 1);

}  // namespace Quorvel

#endif  // QUORVEL_HASH_TAG_HASH_HPP_
