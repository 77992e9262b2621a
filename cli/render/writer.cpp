/*
 * Chooses the writer and the surrounding text for an output format, and turns a description's
 * field key into a TagField. MakeWriter and FramingOf switch over the same formats and must agree,
 * since one writes the maps and the other what stands around them.
 */
#include "cli/render/writer.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace Quorvel {
namespace cli {

std::unique_ptr<Writer> MakeWriter(Output& out, Format format, Sections sections, bool hashes) {
  switch (format) {
    case Format::Json:
      return MakeJsonWriter(out, sections, hashes);
    case Format::Csv:
      // The CSV writer takes no sections, so the caller's choice of them has no effect here.
      return MakeCsvWriter(out, hashes);
    case Format::Text:
    case Format::Svg:  // not a format of these commands
      break;
  }
  return MakeTextWriter(out, sections, hashes);
}

TagField TagFieldOf(std::string_view key) {
  static const std::pair<std::string_view, TagField> kFields[] = {
      {"Number", TagField::Number},         {"Identifier", TagField::Identifier},
      {"Offset", TagField::Offset},         {"Size", TagField::Size},
      {"Class", TagField::Class},           {"Name", TagField::Name},
      {"FileOffset", TagField::FileOffset}, {"SHA256", TagField::Sha256}};
  // The match is exact: "SHA256" is found, "Sha256" throws.
  for (const auto& [name, field] : kFields) {
    if (name == key) return field;
  }
  throw std::logic_error("no value of a tag's row is its \"" + std::string(key) + "\"");
}

Framing FramingOf(Format format, bool hashes) {
  switch (format) {
    case Format::Json:
      return {"", ""};
    case Format::Csv:
      // Two maps give one header row, then both maps' rows with nothing between.
      return {CsvHeader(hashes), ""};
    case Format::Text:
    case Format::Svg:
      break;
  }
  return {"", "\n"};
}

}  // namespace cli
}  // namespace Quorvel
