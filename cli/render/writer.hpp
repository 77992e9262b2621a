#ifndef QUORVEL_CLI_RENDER_WRITER_HPP_
#define QUORVEL_CLI_RENDER_WRITER_HPP_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel/fields/field_values.hpp"
#include "quorvel/hash/sha256.hpp"
#include "quorvel/map/map.hpp"
#include "quorvel/render/output.hpp"

namespace Quorvel {
namespace cli {

enum class Format { Text, Json, Csv, Svg };

// What a command shows of each map.
struct Sections {
  bool Summary;  // header, index header, magics, tag count
  bool Tags;     // the tag table
};

// Writes one map in one format, row by row, as it is read: BeginMap, Tag for each row shown,
// EndMap. What stands between maps is the Framing's, so that maps can be written apart.
// A writer made with `hashes` adds a SHA256 field to each row: `hash`, or null when the tag's
// data is not within the file; without, `hash` is not written.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual void BeginMap(const Map& map) = 0;
  virtual void Tag(const TagRow& row, const std::optional<Sha256Digest>& hash) = 0;
  virtual void EndMap() = 0;
};

std::unique_ptr<Writer> MakeTextWriter(Output& out, Sections sections, bool hashes);
std::unique_ptr<Writer> MakeJsonWriter(Output& out, Sections sections, bool hashes);
std::unique_ptr<Writer> MakeCsvWriter(Output& out, bool hashes);
std::unique_ptr<Writer> MakeWriter(Output& out, Format format, Sections sections, bool hashes);

// What a format writes around the maps: once before the first, and between two maps shown.
struct Framing {
  std::string_view Start;
  std::string_view BetweenMaps;
};
Framing FramingOf(Format format, bool hashes);

// One line of the extract manifest for a file written: {"Number","Class","Name","Path",
// "Size"}, `path` the file's place under the output folder.
void WriteManifestLine(Output& out, const TagRow& row, std::string_view path);

// The CSV header row, LF included, as the descriptions name the columns; with `hashes`, a
// sha256 column last.
std::string_view CsvHeader(bool hashes);

// One CSV field, quoted when it holds a comma, a quote or a control character.
void WriteCsvField(Output& out, std::string_view field);

// The values of a tag's row, for writers that take the order of a row's fields from its
// description (quorvel/describe/descriptions.hpp).
enum class TagField { Number, Identifier, Offset, Size, Class, Name, FileOffset, Sha256 };

// The value a tag's field of key `key` stands for. Throws std::logic_error for a key that no
// value of a row is: a field described and not written.
TagField TagFieldOf(std::string_view key);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_RENDER_WRITER_HPP_
