// A map's layout as a picture: one row per kind of region against the file's offsets.
// Regions differ in size by a factor of 10^5 and more, so the offset axis is piecewise: each
// stretch between two region boundaries gets a width that grows with the logarithm of its
// length, and offsets are linear within a stretch. A 724-byte header stays visible beside a
// 64 MiB meta region, and every region keeps its place and order. Many tags are drawn as one
// band of bins whose shade grows with the number of tags in each; a few are drawn one by one.
// Self-contained: no script, no event attribute, no external reference; every shape has a
// <title> that a browser shows on hover.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/render/layout_writers.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

constexpr double kWidth = 1200;
constexpr double kLeft = 120;  // the row labels
constexpr double kRight = 20;
constexpr double kTop = 64;  // the title and the scale note
constexpr double kRowHeight = 28;
constexpr double kBarHeight = 18;
constexpr std::size_t kTagsDrawnOneByOne = 200;
constexpr std::size_t kBins = 530;
constexpr const char* kWarning = "#d62728";

const char* const kRows[] = {"header", "index-header", "tag-table", "names",
                             "meta",   "tags",         "gaps",      "overlaps"};
const char* const kColours[] = {"#1f77b4", "#9467bd", "#2ca02c", "#ff7f0e", "#8c564b", "#17becf"};

// Text for XML: control characters shown as \xNN (XML 1.0 has no place for them), markup
// characters as entities.
std::string Xml(std::string_view text) {
  std::string escaped;
  for (char c : VisibleText(text)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Offsets to x: piecewise linear over the stretches between boundaries.
class Scale {
 public:
  explicit Scale(std::vector<std::int64_t> bounds) : bounds_(std::move(bounds)) {
    std::sort(bounds_.begin(), bounds_.end());
    bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
    double total = 0;
    x_.push_back(0);
    for (std::size_t i = 1; i < bounds_.size(); ++i) {
      total += 1 + std::log2(1 + static_cast<double>(bounds_[i] - bounds_[i - 1]));
      x_.push_back(total);
    }
    for (double& x : x_) x = kLeft + (kWidth - kLeft - kRight) * (total > 0 ? x / total : 0);
  }

  double X(std::int64_t offset) const {
    if (offset <= bounds_.front()) return x_.front();
    if (offset >= bounds_.back()) return x_.back();
    std::size_t i = static_cast<std::size_t>(
        std::upper_bound(bounds_.begin(), bounds_.end(), offset) - bounds_.begin());
    double fraction = static_cast<double>(offset - bounds_[i - 1]) /
                      static_cast<double>(bounds_[i] - bounds_[i - 1]);
    return x_[i - 1] + fraction * (x_[i] - x_[i - 1]);
  }

  // The offset at x, for the bins of the tag band.
  std::int64_t Offset(double x) const {
    if (x <= x_.front()) return bounds_.front();
    if (x >= x_.back()) return bounds_.back();
    std::size_t i =
        static_cast<std::size_t>(std::upper_bound(x_.begin(), x_.end(), x) - x_.begin());
    double fraction = (x - x_[i - 1]) / (x_[i] - x_[i - 1]);
    return bounds_[i - 1] +
           static_cast<std::int64_t>(fraction * static_cast<double>(bounds_[i] - bounds_[i - 1]));
  }

  const std::vector<std::int64_t>& Bounds() const { return bounds_; }

 private:
  std::vector<std::int64_t> bounds_;
  std::vector<double> x_;
};

class Picture {
 public:
  Picture(Output& out, const MapLayout& layout, const LayoutAnalysis& analysis)
      : out_(out), layout_(layout), analysis_(analysis), scale_(Bounds()) {}

  void Draw() {
    double height = kTop + kRowHeight * std::size(kRows) + 40;
    Line("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) + "\" height=\"" +
         Number(height) + "\" viewBox=\"0 0 " + Number(kWidth) + " " + Number(height) +
         "\" font-family=\"sans-serif\" font-size=\"12\">");
    std::string path = WellFormedText(layout_.Contents.FilePath);
    Line("<title>" + Xml(path) + ": layout</title>");
    Line("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
    Line("<text x=\"10\" y=\"20\" font-size=\"15\" font-weight=\"bold\">" + Xml(path) + " — " +
         std::to_string(layout_.FileLength) + " bytes</text>");
    Line(
        "<text x=\"10\" y=\"40\" fill=\"#555\">Offsets on a piecewise scale: each stretch between "
        "region boundaries is as wide as the logarithm of its length, linear within. Red: "
        "overlaps and bytes outside the file.</text>");
    for (std::size_t row = 0; row < std::size(kRows); ++row) {
      Line("<text x=\"10\" y=\"" + Number(RowY(row) + kBarHeight - 4) + "\">" + kRows[row] +
           "</text>");
    }
    Axis();
    FileExtent();
    for (const Region& region : layout_.Structure) Structural(region);
    Tags();
    for (const Gap& gap : analysis_.Gaps) {
      Box(6, gap.Start, gap.Start + gap.Length, "#bbbbbb",
          "gap: " + HexText(gap.Start) + ", " + std::to_string(gap.Length) + " bytes");
    }
    for (const Overlap& overlap : analysis_.Overlaps) {
      Box(7, overlap.Start, overlap.Start + overlap.Length, kWarning,
          RegionName(overlap.First) + " and " + RegionName(overlap.Second) + " share " +
              std::to_string(overlap.Length) + " bytes from " + HexText(overlap.Start));
    }
    Line("</svg>");
  }

 private:
  std::vector<std::int64_t> Bounds() const {
    std::vector<std::int64_t> bounds{0, layout_.FileLength};
    for (const Region& region : layout_.Structure) {
      bounds.push_back(region.Start);
      bounds.push_back(region.End());
    }
    for (const Region& tag : layout_.Tags) {
      // Only what lies outside the structure widens the axis; tags within stretches do not.
      if (tag.Start < 0 || tag.End() > layout_.FileLength) {
        bounds.push_back(tag.Start);
        bounds.push_back(tag.End());
      }
    }
    return bounds;
  }

  void Line(const std::string& text) {
    out_.Write(text);
    out_.Put('\n');
  }

  static double RowY(std::size_t row) { return kTop + kRowHeight * static_cast<double>(row); }

  void Box(std::size_t row, std::int64_t start, std::int64_t end, const char* fill,
           const std::string& title, double opacity = 1) {
    double x = scale_.X(start);
    double width = std::max(1.0, scale_.X(end) - x);
    std::string shape = "<rect x=\"" + Number(x) + "\" y=\"" + Number(RowY(row)) + "\" width=\"" +
                        Number(width) + "\" height=\"" + Number(kBarHeight) + "\" fill=\"" + fill +
                        "\"";
    if (opacity < 1) shape += " fill-opacity=\"" + Number(opacity) + "\"";
    Line(shape + "><title>" + Xml(title) + "</title></rect>");
  }

  // The file's own extent, and the space beyond its end where a region runs past it.
  void FileExtent() {
    double end = scale_.X(layout_.FileLength);
    double bottom = RowY(std::size(kRows));
    if (scale_.Bounds().back() > layout_.FileLength) {
      Line("<rect x=\"" + Number(end) + "\" y=\"" + Number(kTop - 6) + "\" width=\"" +
           Number(scale_.X(scale_.Bounds().back()) - end) + "\" height=\"" +
           Number(bottom - kTop + 6) + "\" fill=\"" + kWarning +
           "\" fill-opacity=\"0.08\"><title>past the end of the file</title></rect>");
    }
    Line("<line x1=\"" + Number(end) + "\" y1=\"" + Number(kTop - 6) + "\" x2=\"" + Number(end) +
         "\" y2=\"" + Number(bottom) +
         "\" stroke=\"#333\" stroke-dasharray=\"4 3\"><title>end of "
         "the file: " +
         std::to_string(layout_.FileLength) + " bytes</title></line>");
  }

  void Structural(const Region& region) {
    if (region.Length <= 0) return;
    auto row = static_cast<std::size_t>(region.Kind);
    std::string title = std::string(KindName(region.Kind)) + ": " + HexText(region.Start) + ", " +
                        std::to_string(region.Length) + " bytes";
    std::int64_t inStart = std::max<std::int64_t>(region.Start, 0);
    std::int64_t inEnd = std::min(region.End(), layout_.FileLength);
    if (inEnd > inStart) Box(row, inStart, inEnd, kColours[row], title);
    if (region.Start < 0)
      Box(row, region.Start, std::min<std::int64_t>(region.End(), 0), kWarning,
          title + ", before the file");
    if (region.End() > layout_.FileLength) {
      Box(row, std::max(region.Start, layout_.FileLength), region.End(), kWarning,
          title + ", past the end of the file");
    }
  }

  bool Outside(const Region& tag) const { return tag.Start < 0 || tag.End() > layout_.FileLength; }

  std::string TagTitle(const Region& tag) const {
    const std::string& name = layout_.Contents.Objects.Name[tag.Number];
    return "tag " + std::to_string(tag.Number) + " " + (name.empty() ? "(no name)" : name) + " (" +
           layout_.Contents.Objects.Class[tag.Number] + "): " + HexText(tag.Start) + ", " +
           std::to_string(tag.Length) + " bytes" + (Outside(tag) ? ", outside the file" : "");
  }

  void Tags() {
    const std::vector<Region>& tags = layout_.Tags;
    if (tags.size() <= kTagsDrawnOneByOne) {
      for (const Region& tag : tags) {
        Box(5, tag.Start, tag.End(), Outside(tag) ? kWarning : kColours[5], TagTitle(tag), 0.85);
      }
      return;
    }
    // Bins of equal width on the picture; each counts the tags that touch it, those outside
    // the file, and whether tags' data overlaps in it.
    double left = kLeft;
    double width = (kWidth - kLeft - kRight) / static_cast<double>(kBins);
    std::vector<std::int64_t> starts(kBins + 1);
    for (std::size_t b = 0; b <= kBins; ++b)
      starts[b] = scale_.Offset(left + width * static_cast<double>(b));
    auto bin = [&](std::int64_t offset) {
      auto at = std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin();
      return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(at - 1, 0, kBins - 1));
    };
    std::vector<std::int64_t> count(kBins + 1), outside(kBins + 1), overlapping(kBins + 1);
    auto mark = [&](std::vector<std::int64_t>& into, std::int64_t start, std::int64_t end) {
      into[bin(start)] += 1;
      into[bin(std::max(start, end - 1)) + 1] -= 1;
    };
    for (const Region& tag : tags) {
      mark(count, tag.Start, tag.End());
      if (Outside(tag)) mark(outside, tag.Start, tag.End());
    }
    for (const Overlap& overlap : analysis_.Overlaps) {
      if (overlap.First.Kind == RegionKind::Tag)
        mark(overlapping, overlap.Start, overlap.Start + overlap.Length);
    }
    std::int64_t running = 0, runningOutside = 0, runningOverlap = 0, most = 1;
    std::vector<std::int64_t> inBin(kBins);
    for (std::size_t b = 0; b < kBins; ++b) {
      running += count[b];
      inBin[b] = running;
      most = std::max(most, running);
    }
    for (std::size_t b = 0; b < kBins; ++b) {
      runningOutside += outside[b];
      runningOverlap += overlapping[b];
      if (inBin[b] == 0) continue;
      double shade = 0.15 + 0.85 * std::log1p(static_cast<double>(inBin[b])) /
                                std::log1p(static_cast<double>(most));
      bool warn = runningOutside > 0 || runningOverlap > 0;
      std::string title =
          std::to_string(inBin[b]) + " tags in " + HexText(starts[b]) + " to " +
          HexText(starts[b + 1]) + (runningOverlap > 0 ? ", data overlapping" : "") +
          (runningOutside > 0 ? ", " + std::to_string(runningOutside) + " outside the file" : "");
      double x = left + width * static_cast<double>(b);
      Line("<rect x=\"" + Number(x) + "\" y=\"" + Number(RowY(5)) + "\" width=\"" +
           Number(width + 0.05) + "\" height=\"" + Number(kBarHeight) + "\" fill=\"" +
           (warn ? kWarning : kColours[5]) + "\" fill-opacity=\"" + Number(shade) + "\"><title>" +
           Xml(title) + "</title></rect>");
    }
  }

  // Offsets at the stretch boundaries, those too close to the one before left out.
  void Axis() {
    double y = RowY(std::size(kRows)) + 4;
    double lastX = -1000;
    for (std::int64_t offset : scale_.Bounds()) {
      double x = scale_.X(offset);
      Line("<line x1=\"" + Number(x) + "\" y1=\"" + Number(kTop - 4) + "\" x2=\"" + Number(x) +
           "\" y2=\"" + Number(y) + "\" stroke=\"#ddd\"/>");
      if (x - lastX < 70) continue;
      lastX = x;
      // The last label ends at the axis' end rather than running off the picture.
      const char* anchor = offset == scale_.Bounds().back() ? "end" : "middle";
      Line("<text x=\"" + Number(x) + "\" y=\"" + Number(y + 14) +
           "\" font-size=\"10\" text-anchor=\"" + anchor + "\" fill=\"#555\">" + HexText(offset) +
           "</text>");
    }
  }

  Output& out_;
  const MapLayout& layout_;
  const LayoutAnalysis& analysis_;
  Scale scale_;
};

}  // namespace

void WriteLayoutSvg(Output& out, const MapLayout& layout, const LayoutAnalysis& analysis) {
  Picture(out, layout, analysis).Draw();
}

}  // namespace cli
}  // namespace Quorvel
