// One compact JSON object per map, one map per line, with the library's field names as keys.
// Written straight into the output: the structure is fixed, and a general JSON writer that puts
// one character at a time took most of the time of a million-tag dump.
#include "cli/render/writer.hpp"
#include "quorvel/render/json_escape.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {
namespace cli {

namespace {

class JsonWriter final : public Writer {
 public:
  JsonWriter(Output& out, Sections sections, bool hashes)
      : out_(out), sections_(sections), hashes_(hashes) {}

  void BeginMap(const Map& map) override {
    out_.Write("{\"FilePath\":");
    WriteJsonString(out_, WellFormedText(map.FilePath));
    if (sections_.Summary) Member("PrimaryMagic", map.PrimaryMagic);
    Member("SecondaryMagic", map.SecondaryMagic);
    if (sections_.Summary) {
      Values("Header", HeaderValues(map.Header));
      Values("Index", IndexValues(map.Index));
    }
    if (sections_.Tags) out_.Write(",\"Objects\":[");
    firstTag_ = true;
  }

  void Tag(const TagRow& row, const std::optional<Sha256Digest>& hash) override {
    out_.Write(firstTag_ ? "{" : ",{");
    firstTag_ = false;
    // The tag list of `tags` may be filtered: it says which tag of the table each one is.
    if (!sections_.Summary) {
      out_.Write("\"Number\":");
      out_.WriteDecimal(static_cast<std::int64_t>(row.Number));
      out_.Put(',');
    }
    out_.Write("\"Identifier\":");
    out_.WriteDecimal(row.Identifier);
    Member("Offset", row.Offset);
    Member("Size", row.Size);
    out_.Write(",\"Class\":");
    WriteJsonString(out_, row.Class);
    out_.Write(",\"Name\":");
    if (row.Name.empty()) {
      out_.Write("null");
    } else {
      WriteJsonString(out_, row.Name);
    }
    if (!sections_.Summary) Member("FileOffset", row.FileOffset);
    if (hashes_) {
      out_.Write(",\"SHA256\":");
      if (hash) {
        out_.Put('"');
        out_.Write(DigestHex(*hash));
        out_.Put('"');
      } else {
        out_.Write("null");
      }
    }
    out_.Put('}');
  }

  void EndMap() override {
    if (sections_.Tags) out_.Put(']');
    out_.Write("}\n");
  }

 private:
  // ,"name":value
  void Member(std::string_view name, std::int64_t value) {
    out_.Write(",\"");
    out_.Write(name);
    out_.Write("\":");
    out_.WriteDecimal(value);
  }

  template <std::size_t N>
  void Values(std::string_view name, const std::array<NamedValue, N>& values) {
    out_.Write(",\"");
    out_.Write(name);
    out_.Write("\":{");
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) out_.Put(',');
      out_.Put('"');
      out_.Write(values[i].Name);
      out_.Write("\":");
      out_.WriteDecimal(values[i].Value);
    }
    out_.Put('}');
  }

  Output& out_;
  Sections sections_;
  bool hashes_;
  bool firstTag_ = true;
};

}  // namespace

std::unique_ptr<Writer> MakeJsonWriter(Output& out, Sections sections, bool hashes) {
  return std::make_unique<JsonWriter>(out, sections, hashes);
}

void WriteManifestLine(Output& out, const TagRow& row, std::string_view path) {
  out.Write("{\"Number\":");
  out.WriteDecimal(static_cast<std::int64_t>(row.Number));
  out.Write(",\"Class\":");
  WriteJsonString(out, row.Class);
  out.Write(",\"Name\":");
  if (row.Name.empty()) {
    out.Write("null");
  } else {
    WriteJsonString(out, row.Name);
  }
  out.Write(",\"Path\":");
  WriteJsonString(out, path);
  out.Write(",\"Size\":");
  out.WriteDecimal(row.Size);
  out.Write("}\n");
}

}  // namespace cli
}  // namespace Quorvel
