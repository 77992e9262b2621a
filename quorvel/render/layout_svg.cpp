// A map's layout as a picture: one row per kind of region against the file's offsets.
// Regions differ in size by a factor of 10^5 and more, so the offset axis is piecewise: each
// stretch between two region boundaries gets a width that grows with the logarithm of its
// length (never narrower than a shorter stretch), and offsets are linear within a stretch; a
// stretch drawn at more than one byte a pixel is marked with a break sign that says how many.
// Everything past the end of the file is one stretch of fixed width, however many tags lie
// there, and so is everything before its start. Up to 200 tags are drawn one by one, each at
// least 12 pixels wide with its number, and listed in a table below the picture; more are one
// band of bins shaded by the bytes they cover, with the 20 largest tags labelled. Tags outside
// the meta region or over the structure are hatched; overlaps are bars that name both sides.
// Self-contained: no script, no event attribute, no external reference; every shape has a
// <title> that a browser shows on hover.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quorvel/render/layout_svg.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

namespace {

constexpr double kMinWidth = 1200;
constexpr double kLeft = 120;  // the row labels
constexpr double kRight = 20;
constexpr double kTop = 80;  // the title and the scale notes
constexpr double kRowHeight = 28;
constexpr double kBarHeight = 18;
constexpr std::size_t kTagsDrawnOneByOne = 200;
constexpr std::size_t kBins = 530;
constexpr double kTagMinWidth = 12;    // a tag drawn one by one, with its number
constexpr double kOutsideWidth = 110;  // all that lies past the end (or before the start)
constexpr std::size_t kLabelledTags = 20;
constexpr double kLabelStrip = 30;  // two lines of labels
constexpr double kLabelGap = 4;
constexpr double kTableRow = 15;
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

// Offsets to x: piecewise linear over the stretches between boundaries. The stretches within
// the file get widths that grow with the logarithm of their length, each at least
// `minStretch`; what lies before the file and past its end gets one stretch each of fixed width.
class Scale {
 public:
  Scale(std::vector<std::int64_t> bounds, std::int64_t fileLength, std::int64_t lowest,
        std::int64_t highest, double minStretch) {
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    std::vector<double> weights;
    for (std::size_t i = 1; i < bounds.size(); ++i) {
      weights.push_back(1 + std::log2(1 + static_cast<double>(bounds[i] - bounds[i - 1])));
    }
    double total = 0;
    for (double w : weights) total += w;
    double span = kMinWidth - kLeft - kRight - (lowest < 0 ? kOutsideWidth : 0) -
                  (highest > fileLength ? kOutsideWidth : 0);
    double perWeight = total > 0 ? span / total : 0;
    // Stretches too short to see are widened; the picture grows rather than squeezing others.
    double x = kLeft;
    if (lowest < 0) {
      bounds_.push_back(lowest);
      x_.push_back(x);
      x += kOutsideWidth;
    }
    bounds_.push_back(bounds.front());
    x_.push_back(x);
    for (std::size_t i = 0; i < weights.size(); ++i) {
      x += std::max(minStretch, weights[i] * perWeight);
      bounds_.push_back(bounds[i + 1]);
      x_.push_back(x);
    }
    if (highest > fileLength) {
      x += kOutsideWidth;
      bounds_.push_back(highest);
      x_.push_back(x);
    }
    width_ = std::max(kMinWidth, x + kRight);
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
  const std::vector<double>& Xs() const { return x_; }
  double Width() const { return width_; }
  double Right() const { return x_.back(); }

 private:
  std::vector<std::int64_t> bounds_;
  std::vector<double> x_;
  double width_ = kMinWidth;
};

class Picture {
 public:
  Picture(Output& out, const MapLayout& layout, const LayoutAnalysis& analysis)
      : out_(out),
        layout_(layout),
        analysis_(analysis),
        oneByOne_(analysis.Regions.size() - layout.Structure.size() <= kTagsDrawnOneByOne),
        scale_(Bounds(), layout.FileLength, Lowest(), Highest(), oneByOne_ ? kTagMinWidth : 0) {}

  void Draw() {
    std::size_t tableRows = oneByOne_ ? analysis_.Regions.size() + 1 : 0;
    double tableTop = RowY(std::size(kRows)) + 44;
    double height = tableTop + kTableRow * static_cast<double>(tableRows) + 10;
    std::string width = Number(scale_.Width());
    Line("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" +
         Number(height) + "\" viewBox=\"0 0 " + width + " " + Number(height) +
         "\" font-family=\"sans-serif\" font-size=\"12\">");
    Line(
        "<defs><pattern id=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
        "patternTransform=\"rotate(45)\"><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" "
        "stroke=\"#000\" stroke-width=\"2\" stroke-opacity=\"0.45\"/></pattern></defs>");
    std::string path = WellFormedText(layout_.Contents.FilePath);
    Line("<title>" + Xml(path) + ": layout</title>");
    Line("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
    Line("<text x=\"10\" y=\"20\" font-size=\"15\" font-weight=\"bold\">" + Xml(path) + " — " +
         std::to_string(layout_.FileLength) + " bytes</text>");
    Line(
        "<text x=\"10\" y=\"38\" fill=\"#555\">Offsets on a piecewise scale: each stretch between "
        "region boundaries is as wide as the logarithm of its length, linear within (\u2248: more "
        "than a byte a pixel).</text>");
    Line(
        "<text x=\"10\" y=\"54\" fill=\"#555\">Red: overlaps and bytes outside the file; hatched: "
        "tags outside the meta region or over the structure.</text>");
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
      std::string title = RegionName(overlap.First) + " and " + RegionName(overlap.Second) +
                          " share " + std::to_string(overlap.Length) + " bytes from " +
                          HexText(overlap.Start);
      Box(7, overlap.Start, overlap.Start + overlap.Length, kWarning, title);
      Label(7, overlap.Start, overlap.Start + overlap.Length,
            Side(overlap.First) + "\u00d7" + Side(overlap.Second), title);
    }
    if (oneByOne_) Table(tableTop);
    Line("</svg>");
  }

 private:
  // The boundaries within the file: the structure's, and with few tags each tag's, so that
  // each gets a stretch of its own.
  std::vector<std::int64_t> Bounds() const {
    std::vector<std::int64_t> bounds{0, layout_.FileLength};
    auto add = [&](const Region& region) {
      if (region.Length <= 0) return;
      bounds.push_back(std::clamp<std::int64_t>(region.Start, 0, layout_.FileLength));
      bounds.push_back(std::clamp<std::int64_t>(region.End(), 0, layout_.FileLength));
    };
    for (const Region& region : layout_.Structure) add(region);
    if (oneByOne_) {
      for (const Region& region : analysis_.Regions) {
        if (region.Kind == RegionKind::Tag) add(region);
      }
    }
    return bounds;
  }

  std::int64_t Lowest() const {
    std::int64_t lowest = 0;
    for (const Region& region : analysis_.Regions) {
      if (region.Length > 0) lowest = std::min(lowest, region.Start);
    }
    return lowest;
  }

  std::int64_t Highest() const {
    std::int64_t highest = layout_.FileLength;
    for (const Region& region : analysis_.Regions) highest = std::max(highest, region.End());
    return highest;
  }

  static std::string Side(const Region& region) {
    return region.Kind == RegionKind::Tag ? std::to_string(region.Number) : KindName(region.Kind);
  }

  // A short text over a shape: across it when it fits, else upright in it, small.
  void Label(std::size_t row, std::int64_t start, std::int64_t end, const std::string& text,
             const std::string& title) {
    double x = scale_.X(start);
    double width = scale_.X(end) - x;
    double middle = x + width / 2;
    double chars = static_cast<double>(text.size());
    if (width >= 6.0 * chars + 2) {
      Line("<text x=\"" + Number(middle) + "\" y=\"" + Number(RowY(row) + kBarHeight - 5) +
           "\" font-size=\"10\" text-anchor=\"middle\" fill=\"white\">" + Xml(text) + "<title>" +
           Xml(title) + "</title></text>");
    } else if (width >= 9 && chars * 5 <= kBarHeight) {
      double y = RowY(row) + kBarHeight / 2;
      Line("<text x=\"" + Number(middle + 3) + "\" y=\"" + Number(y) +
           "\" font-size=\"8\" text-anchor=\"middle\" fill=\"white\" transform=\"rotate(-90 " +
           Number(middle + 3) + " " + Number(y) + ")\">" + Xml(text) + "<title>" + Xml(title) +
           "</title></text>");
    }
  }

  bool Hatched(const Region& tag) const {
    const Region& meta = layout_.MetaRegion();
    if (tag.Start < meta.Start || tag.End() > meta.End()) return true;
    for (std::size_t k = 0; k < MapLayout::kReadRegions; ++k) {
      const Region& s = layout_.Structure[k];
      if (s.Length > 0 && tag.Start < s.End() && s.Start < tag.End()) return true;
    }
    return false;
  }

  // Below the picture: each region's offset, length, end and name.
  void Table(double top) {
    const double columns[] = {10, 110, 230, 330, 450};
    const char* heads[] = {"Region", "Start", "Length", "End", "Name"};
    for (std::size_t c = 0; c < 5; ++c) {
      Line("<text x=\"" + Number(columns[c]) + "\" y=\"" + Number(top) +
           "\" font-weight=\"bold\">" + heads[c] + "</text>");
    }
    double y = top;
    for (const Region& region : analysis_.Regions) {
      y += kTableRow;
      std::string name;
      if (region.Kind == RegionKind::Tag) {
        std::string_view n = layout_.Contents.Objects.Name[region.Number];
        name = n.empty() ? "(no name)" : n;
      }
      const std::string cells[] = {RegionName(region), HexText(region.Start),
                                   std::to_string(region.Length), HexText(region.End()), name};
      for (std::size_t c = 0; c < 5; ++c) {
        Line("<text x=\"" + Number(columns[c]) + "\" y=\"" + Number(y) + "\" font-size=\"11\">" +
             Xml(cells[c]) + "</text>");
      }
    }
  }

  void Line(const std::string& text) {
    out_.Write(text);
    out_.Put('\n');
  }

  // Above the band of many tags, a strip for the largest tags' numbers and their leader lines.
  double RowY(std::size_t row) const {
    return kTop + kRowHeight * static_cast<double>(row) +
           (row >= 5 && !oneByOne_ ? kLabelStrip : 0);
  }

  void Box(std::size_t row, std::int64_t start, std::int64_t end, const char* fill,
           const std::string& title, double opacity = 1, bool edge = false) {
    double x = scale_.X(start);
    double width = std::max(1.0, scale_.X(end) - x);
    std::string shape = "<rect x=\"" + Number(x) + "\" y=\"" + Number(RowY(row)) + "\" width=\"" +
                        Number(width) + "\" height=\"" + Number(kBarHeight) + "\" fill=\"" + fill +
                        "\"";
    if (opacity < 1) shape += " fill-opacity=\"" + Number(opacity) + "\"";
    if (edge) shape += " stroke=\"white\" stroke-width=\"1\"";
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
    std::string_view name = layout_.Contents.Objects.Name[tag.Number];
    // A title quotes a long name in part: a map of megabyte names would make a picture of
    // hundreds of megabytes.
    return "tag " + std::to_string(tag.Number) + " " +
           (name.empty() ? std::string("(no name)") : QuotedName(name)) + " (" +
           std::string(layout_.Contents.Objects.Class[tag.Number]) + "): " + HexText(tag.Start) +
           ", " + std::to_string(tag.Length) + " bytes" +
           (Outside(tag) ? ", outside the file" : "");
  }

  void Tags() {
    if (oneByOne_) {
      // In offset order, neighbours in alternating shades with an edge between them.
      std::size_t k = 0;
      for (const Region& tag : analysis_.Regions) {
        if (tag.Kind != RegionKind::Tag) continue;
        const char* fill = Outside(tag) ? kWarning : (k++ % 2 == 0 ? kColours[5] : "#0b7d8a");
        std::string title = TagTitle(tag);
        Box(5, tag.Start, tag.End(), fill, title, 1, true);
        if (Hatched(tag)) Box(5, tag.Start, tag.End(), "url(#hatch)", title + ", hatched");
        Label(5, tag.Start, tag.End(), std::to_string(tag.Number), title);
      }
      return;
    }
    // Bins of equal width on the picture; each counts the tags that touch it, those outside
    // the file, and whether tags' data overlaps in it.
    double left = kLeft;
    double width = (scale_.Right() - kLeft) / static_cast<double>(kBins);
    std::vector<std::int64_t> starts(kBins + 1);
    for (std::size_t b = 0; b <= kBins; ++b)
      starts[b] = scale_.Offset(left + width * static_cast<double>(b));
    auto bin = [&](std::int64_t offset) {
      auto at = std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin();
      return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(at - 1, 0, kBins - 1));
    };
    std::vector<std::int64_t> count(kBins + 1), outside(kBins + 1), overlapping(kBins + 1);
    std::vector<double> bytes(kBins, 0);
    auto mark = [&](std::vector<std::int64_t>& into, std::int64_t start, std::int64_t end) {
      into[bin(start)] += 1;
      into[bin(std::max(start, end - 1)) + 1] -= 1;
    };
    for (const Region& tag : analysis_.Regions) {
      if (tag.Kind != RegionKind::Tag) continue;
      mark(count, tag.Start, tag.End());
      if (Outside(tag)) mark(outside, tag.Start, tag.End());
      bytes[bin(tag.Start)] += static_cast<double>(tag.Length);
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
    double mostBytes = 1;
    for (double b : bytes) mostBytes = std::max(mostBytes, b);
    for (std::size_t b = 0; b < kBins; ++b) {
      runningOutside += outside[b];
      runningOverlap += overlapping[b];
      if (inBin[b] == 0) continue;
      // Shaded by the bytes of the tags that start in the bin.
      double shade = 0.15 + 0.85 * std::log1p(bytes[b]) / std::log1p(mostBytes);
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
    // The largest tags by name: a tick and the tag's number above the band.
    std::vector<const Region*> largest;
    for (const Region& tag : analysis_.Regions) {
      if (tag.Kind == RegionKind::Tag) largest.push_back(&tag);
    }
    std::size_t labelled = std::min(kLabelledTags, largest.size());
    std::partial_sort(largest.begin(), largest.begin() + static_cast<std::ptrdiff_t>(labelled),
                      largest.end(), [](const Region* a, const Region* b) {
                        return a->Length != b->Length ? a->Length > b->Length
                                                      : a->Number < b->Number;
                      });
    // Every one of them gets its number: in offset order, alternately on the strip's lower and
    // upper line, each line's labels pushed apart where they would cover each other and kept
    // within the picture; a label set apart from its tick has a leader line to it.
    largest.resize(labelled);
    std::sort(largest.begin(), largest.end(), [](const Region* a, const Region* b) {
      return a->Start != b->Start ? a->Start < b->Start : a->Number < b->Number;
    });
    std::vector<double> ticks(labelled), at(labelled), widths(labelled);
    for (std::size_t i = 0; i < labelled; ++i) {
      ticks[i] = (scale_.X(largest[i]->Start) + scale_.X(largest[i]->End())) / 2;
      widths[i] = 5.5 * static_cast<double>(std::to_string(largest[i]->Number).size()) + 2;
      at[i] = ticks[i];
    }
    const double lowest = kLeft, highest = scale_.Width() - kRight;
    for (std::size_t line = 0; line < 2; ++line) {
      std::vector<std::size_t> on;
      for (std::size_t i = line; i < labelled; i += 2) on.push_back(i);
      // Rightwards from the left edge, then leftwards from the right edge: labels that fit in
      // the line end up apart and inside it.
      double edge = lowest;
      for (std::size_t i : on) {
        at[i] = std::max(at[i], edge + widths[i] / 2);
        edge = at[i] + widths[i] / 2 + kLabelGap;
      }
      edge = highest;
      for (auto i = on.rbegin(); i != on.rend(); ++i) {
        at[*i] = std::min(at[*i], edge - widths[*i] / 2);
        edge = at[*i] - widths[*i] / 2 - kLabelGap;
      }
    }
    for (std::size_t i = 0; i < labelled; ++i) {
      const Region& tag = *largest[i];
      const double x = ticks[i];
      const double baseline = RowY(5) - (i % 2 == 0 ? 12 : 24);
      std::string leader;
      if (i % 2 == 1 || std::abs(at[i] - x) > 0.5) {
        leader = "<line class=\"leader\" x1=\"" + Number(at[i]) + "\" y1=\"" +
                 Number(baseline + 2) + "\" x2=\"" + Number(x) + "\" y2=\"" + Number(RowY(5) - 3) +
                 "\" stroke=\"#888\" stroke-width=\"0.6\"/>";
      }
      Line("<g class=\"largest\"><title>" + Xml(TagTitle(tag)) + ", one of the " +
           std::to_string(labelled) + " largest</title><line x1=\"" + Number(x) + "\" y1=\"" +
           Number(RowY(5) - 3) + "\" x2=\"" + Number(x) + "\" y2=\"" +
           Number(RowY(5) + kBarHeight) + "\" stroke=\"#333\"/>" + leader + "<text x=\"" +
           Number(at[i]) + "\" y=\"" + Number(baseline) +
           "\" font-size=\"9\" text-anchor=\"middle\">" + std::to_string(tag.Number) +
           "</text></g>");
    }
  }

  // Offsets at the stretch boundaries, those too close to the one before left out.
  void Axis() {
    double y = RowY(std::size(kRows)) + 4;
    const std::vector<std::int64_t>& bounds = scale_.Bounds();
    const std::vector<double>& xs = scale_.Xs();
    for (std::size_t i = 1; i < bounds.size(); ++i) {
      double width = xs[i] - xs[i - 1];
      auto length = static_cast<double>(bounds[i] - bounds[i - 1]);
      double middle = (xs[i] + xs[i - 1]) / 2;
      if (bounds[i - 1] >= layout_.FileLength || bounds[i] <= 0) {
        std::string what = std::to_string(bounds[i] - bounds[i - 1]) +
                           (bounds[i] <= 0 ? " bytes before the start" : " bytes past the end");
        Line("<text x=\"" + Number(middle) + "\" y=\"" + Number(kTop - 8) +
             "\" font-size=\"10\" text-anchor=\"middle\" fill=\"" + kWarning + "\">" + what +
             "<title>" + what + "</title></text>");
        continue;
      }
      if (width < 14 || length / width < 2) continue;
      std::string squeeze = std::to_string(static_cast<long long>(length / width)) +
                            " bytes per pixel from " + HexText(bounds[i - 1]) + " to " +
                            HexText(bounds[i]);
      Line("<text x=\"" + Number(middle) + "\" y=\"" + Number(y + 2) +
           "\" font-size=\"11\" text-anchor=\"middle\" fill=\"#888\">\u2248<title>" + squeeze +
           "</title></text>");
    }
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
  bool oneByOne_;  // few enough tags to draw each, with its number, and list them
  Scale scale_;
};

}  // namespace

void WriteLayoutSvg(Output& out, const MapLayout& layout, const LayoutAnalysis& analysis) {
  Picture(out, layout, analysis).Draw();
}

}  // namespace Quorvel
