// One row per tag across all maps, under one header row (the Framing's), quoted as RFC 4180 has it
// (lines end in LF, which CSV readers take as well as CRLF).
#include "cli/render/writer.hpp"

namespace Quorvel {
namespace cli {

namespace {

bool NeedsQuotes(std::string_view field) {
  for (char c : field) {
    if (c == ',' || c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

class CsvWriter final : public Writer {
 public:
  CsvWriter(Output& out, bool hashes) : out_(out), hashes_(hashes) {}

  void BeginMap(const Map& map) override { path_ = &map.FilePath; }

  void Tag(const TagRow& row, const std::optional<Sha256Digest>& hash) override {
    Field(*path_);
    out_.Put(',');
    out_.WriteDecimal(static_cast<std::int64_t>(row.Number));
    out_.Put(',');
    Field(row.Class);
    out_.Put(',');
    out_.WriteHex32(static_cast<std::uint32_t>(row.Identifier));
    out_.Put(',');
    out_.WriteHex32(static_cast<std::uint32_t>(row.Offset));
    out_.Put(',');
    out_.WriteHex32(static_cast<std::uint32_t>(row.FileOffset));
    out_.Put(',');
    out_.WriteDecimal(row.Size);
    out_.Put(',');
    Field(row.Name);
    // Data not within the file: an empty field.
    if (hashes_) {
      out_.Put(',');
      if (hash) out_.Write(DigestHex(*hash));
    }
    out_.Put('\n');
  }

  void EndMap() override { path_ = nullptr; }

 private:
  void Field(std::string_view field) {
    if (!NeedsQuotes(field)) {
      out_.Write(field);
      return;
    }
    out_.Put('"');
    for (char c : field) {
      if (c == '"') out_.Put('"');
      out_.Put(c);
    }
    out_.Put('"');
  }

  Output& out_;
  bool hashes_;
  const std::string* path_ = nullptr;
};

}  // namespace

std::string_view CsvHeader(bool hashes) {
  return hashes ? "path,index,class,identifier,offset,file_offset,size,name,sha256\n"
                : "path,index,class,identifier,offset,file_offset,size,name\n";
}

std::unique_ptr<Writer> MakeCsvWriter(Output& out, bool hashes) {
  return std::make_unique<CsvWriter>(out, hashes);
}

}  // namespace cli
}  // namespace Quorvel
