#include "cli/render/writer.hpp"

namespace Quorvel {
namespace cli {

std::unique_ptr<Writer> MakeWriter(Output& out, Format format, Sections sections, bool hashes) {
  switch (format) {
    case Format::Json:
      return MakeJsonWriter(out, sections, hashes);
    case Format::Csv:
      return MakeCsvWriter(out, hashes);
    case Format::Text:
    case Format::Svg:  // not a format of these commands
      break;
  }
  return MakeTextWriter(out, sections, hashes);
}

Framing FramingOf(Format format, bool hashes) {
  switch (format) {
    case Format::Json:
      return {"", ""};
    case Format::Csv:
      return {CsvHeader(hashes), ""};
    case Format::Text:
    case Format::Svg:
      break;
  }
  return {"", "\n"};
}

}  // namespace cli
}  // namespace Quorvel
