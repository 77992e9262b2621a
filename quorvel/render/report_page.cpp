// The report page: the template with the style, script, policy and the map's JSON put in.
#include "quorvel/render/report_page.hpp"

#include <functional>
#include <string>
#include <string_view>

#include "quorvel/io/binary_reader.hpp"
#include "quorvel/io/file_stream.hpp"
#include "quorvel/render/internal/report_data.hpp"
#include "quorvel/render/json_escape.hpp"

namespace Quorvel {

namespace internal::report_assets {
// The page's own files, built in (cmake/embed_files.cmake).
extern const std::string_view kPage, kPageSha256;
extern const std::string_view kStyle, kStyleSha256;
extern const std::string_view kScript, kScriptSha256;
}  // namespace internal::report_assets

namespace {

// A CSP source for inline text: 'sha256-' and the digest in base64.
std::string HashSource(std::string_view hexDigest) {
  static constexpr char kBase64[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hexDigest.size(); i += 2) {
    bytes.push_back(static_cast<char>(nibble(hexDigest[i]) << 4 | nibble(hexDigest[i + 1])));
  }
  std::string encoded = "'sha256-";
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    encoded += kBase64[group >> 18 & 63];
    encoded += kBase64[group >> 12 & 63];
    encoded += i + 1 < bytes.size() ? kBase64[group >> 6 & 63] : '=';
    encoded += i + 2 < bytes.size() ? kBase64[group & 63] : '=';
  }
  return encoded + "'";
}

// Text for an HTML element or attribute: the five characters that could end it escaped.
void WriteHtmlText(Output& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out.Write("&amp;");
        break;
      case '<':
        out.Write("&lt;");
        break;
      case '>':
        out.Write("&gt;");
        break;
      case '"':
        out.Write("&quot;");
        break;
      case '\'':
        out.Write("&#39;");
        break;
      default:
        out.Put(c);
    }
  }
}

std::string_view FileNameOf(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The template with its slots filled; `writeData` writes the map's JSON.
void WritePage(Output& out, const std::string& path, const std::function<void()>& writeData) {
  using namespace internal::report_assets;
  // The template's slots, each written as it is met.
  const std::string policy = "default-src 'none'; script-src " + HashSource(kScriptSha256) +
                             "; style-src " + HashSource(kStyleSha256) +
                             "; img-src 'none'; base-uri 'none'; form-action 'none'";
  std::string_view page = kPage;
  while (!page.empty()) {
    std::size_t slot = page.find("{{");
    out.Write(page.substr(0, slot));
    if (slot == std::string_view::npos) break;
    std::size_t end = page.find("}}", slot);
    std::string_view name = page.substr(slot + 2, end - slot - 2);
    page = page.substr(end + 2);
    if (name == "POLICY") {
      out.Write(policy);
    } else if (name == "TITLE") {
      WriteHtmlText(out, WellFormedText(FileNameOf(path)));
    } else if (name == "STYLE") {
      out.Write(kStyle);
    } else if (name == "SCRIPT") {
      out.Write(kScript);
    } else if (name == "DATA") {
      writeData();
    }
  }
}

// The header and then the index header, as far as they can be read.
void ReadWhatComesFirst(internal::UnreadableMap& map) {
  try {
    FileStream stream(map.FilePath, FileMode::Open, FileAccess::Read);
    map.FileLength = stream.Length();
    BinaryReader br(stream);
    map.Header.emplace(br);
    map.Index.emplace(br, map.PrimaryMagic, map.SecondaryMagic, map.Header->IndexOffset,
                      map.Header->MetaStart);
  } catch (const Error&) {
    // What follows the first part that fails is not shown: the error says why.
  }
}

}  // namespace

void WriteReportPage(Output& out, const MapLayout& layout, const LayoutAnalysis& analysis,
                     const CheckReport& report,
                     const std::function<const ExtractPaths&()>& extractPaths) {
  WritePage(out, layout.Contents.FilePath,
            [&] { internal::WriteReportData(out, layout, analysis, report, extractPaths); });
}

void WriteUnreadableReportPage(Output& out, const std::string& path, const Error& error) {
  internal::UnreadableMap map;
  map.FilePath = path;
  map.Message = error.what();
  map.Offset = error.Offset();
  if (dynamic_cast<const NotSeekableError*>(&error) == nullptr) ReadWhatComesFirst(map);
  WritePage(out, path, [&] { internal::WriteUnreadableReportData(out, map); });
}

}  // namespace Quorvel
