// One compact JSON object per map, one map per line, with the library's field names as keys.
#include <rapidjson/writer.h>

#include "cli/writer.hpp"

namespace Quorvel {
namespace cli {

namespace {

// Streams a map as BeginMap, then Tag for each row, then EndMap, without holding the rows in
// memory. The sections stay fixed for the writer's life, so what BeginMap opens is what EndMap
// closes.
class JsonWriter final : public Writer {
 public:
  JsonWriter(Output& out, Sections sections) : out_(out), json_(out), sections_(sections) {}

  void BeginMap(const Map& map) override {
    // A rapidjson writer produces one root value; the reset lets it start another for the next
    // map.
    json_.Reset(out_);
    json_.StartObject();
    Key("FilePath");
    String(map.FilePath);
    if (sections_.Summary) {
      Key("PrimaryMagic");
      json_.Int(map.PrimaryMagic);
    }
    // Written whatever the sections, unlike the primary magic.
    Key("SecondaryMagic");
    json_.Int(map.SecondaryMagic);
    if (sections_.Summary) {
      Key("Header");
      Values(HeaderValues(map.Header));
      Key("Index");
      Values(IndexValues(map.Index));
    }
    if (sections_.Tags) {
      Key("Objects");
      json_.StartArray();
    }
  }

  void Tag(const TagRow& row) override {
    json_.StartObject();
    // The tag list of `tags` may be filtered: it says which tag of the table each one is.
    if (!sections_.Summary) {
      Key("Number");
      json_.Uint64(row.Number);
    }
    Key("Identifier");
    json_.Int(row.Identifier);
    Key("Offset");
    json_.Int(row.Offset);
    Key("Size");
    json_.Int(row.Size);
    Key("Class");
    String(row.Class);
    Key("Name");
    // An empty name becomes null, so a reader can tell an unnamed tag without comparing strings.
    if (row.Name.empty()) {
      json_.Null();
    } else {
      String(row.Name);
    }
    if (!sections_.Summary) {
      Key("FileOffset");
      json_.Int(row.FileOffset);
    }
    json_.EndObject();
  }

  void EndMap() override {
    // Must test the same flag as BeginMap: closing an array that was never opened would break the
    // nesting.
    if (sections_.Tags) json_.EndArray();
    json_.EndObject();
    out_.Put('\n');
  }

 private:
  void Key(const char* key) { json_.Key(key); }
  void String(std::string_view text) {
    // The length is passed because a string_view need not end in a null character.
    json_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  }
  template <std::size_t N>
  void Values(const std::array<NamedValue, N>& values) {
    json_.StartObject();
    for (const NamedValue& v : values) {
      Key(v.Name);
      json_.Int(v.Value);
    }
    json_.EndObject();
  }

  Output& out_;
  rapidjson::Writer<Output> json_;
  Sections sections_;
};

}  // namespace

std::unique_ptr<Writer> MakeJsonWriter(Output& out, Sections sections) {
  return std::make_unique<JsonWriter>(out, sections);
}

}  // namespace cli
}  // namespace Quorvel
