#include "cli/render/writer.hpp"

namespace Quorvel {
namespace cli {

std::unique_ptr<Writer> MakeWriter(Output& out, Format format, Sections sections) {
  switch (format) {
    case Format::Json:
      return MakeJsonWriter(out, sections);
    case Format::Csv:
      return MakeCsvWriter(out);
    case Format::Text:
    case Format::Svg:  // not a format of these commands
      break;
  }
  return MakeTextWriter(out, sections);
}

Framing FramingOf(Format format) {
  switch (format) {
    case Format::Json:
      return {"", ""};
    case Format::Csv:
      return {CsvHeader(), ""};
    case Format::Text:
    case Format::Svg:
      break;
  }
  return {"", "\n"};
}

}  // namespace cli
}  // namespace Quorvel
