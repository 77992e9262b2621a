#ifndef QUORVEL_CLI_WRITER_HPP_
#define QUORVEL_CLI_WRITER_HPP_

#include <memory>
#include <string>

#include "cli/output.hpp"
#include "cli/rows.hpp"
#include "quorvel/map/map.hpp"

namespace Quorvel {
namespace cli {

enum class Format { Text, Json, Csv };

// What a command shows of each map.
struct Sections {
  bool Summary;  // header, index header, magics, tag count
  bool Tags;     // the tag table
};

// Writes maps in one format, row by row, as they are read: BeginMap, Tag for each row shown,
// EndMap.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual void BeginMap(const Map& map) = 0;
  virtual void Tag(const TagRow& row) = 0;
  virtual void EndMap() = 0;
};

std::unique_ptr<Writer> MakeTextWriter(Output& out, Sections sections);
std::unique_ptr<Writer> MakeJsonWriter(Output& out, Sections sections);
std::unique_ptr<Writer> MakeCsvWriter(Output& out);

}  // namespace cli
}  // namespace Quorvel

#endif  // QUORVEL_CLI_WRITER_HPP_
