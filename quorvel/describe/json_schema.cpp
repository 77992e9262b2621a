// The JSON Schemas and the descriptions' own JSON, made from the descriptions. Small trees
// printed with two-space indentation, so that the committed schemas read well and compare
// byte for byte with what the build makes.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quorvel/describe/descriptions.hpp"
#include "quorvel/error.hpp"

namespace Quorvel {

namespace {

// Two JSON texts are built here: the schema of one named output, and a dump of every result and
// output. Both take the same path: description records become a tree of nodes, and one recursive
// printer writes that tree into a string. For a schema, the results an output reaches, directly or
// through their fields, are gathered first; each then becomes one definition under $defs, and
// references point to it by name. The tree keeps the order in which members are added, so that
// order decides the text.
struct Node {
  enum class Kind { Object, Array, Scalar } What = Kind::Scalar;
  std::string Text;  // a scalar's JSON text
  std::vector<std::pair<std::string, Node>> Members;
  std::vector<Node> Items;

  // Returns the node itself so that calls chain. The key is not looked up first: adding one twice
  // would print it twice.
  Node& Add(std::string key, Node value) {
    Members.emplace_back(std::move(key), std::move(value));
    return *this;
  }
};

// Puts a backslash before each quote and backslash, so a\b comes out as "a\\b".
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// The text goes out exactly as given, so it must already be valid JSON, such as 0, false or null;
// plain text goes through String, which quotes it.
Node Scalar(std::string text) { return {Node::Kind::Scalar, std::move(text), {}, {}}; }
Node String(std::string_view text) { return Scalar(Quoted(text)); }
Node Object() { return {Node::Kind::Object, {}, {}, {}}; }
Node Array(std::vector<Node> items = {}) { return {Node::Kind::Array, {}, {}, std::move(items)}; }

Node Strings(const std::vector<std::string_view>& texts) {
  Node array = Array();
  for (std::string_view text : texts) array.Items.push_back(String(text));
  return array;
}

// An empty array counts as flat and so prints as [].
bool IsFlat(const Node& node) {
  for (const Node& item : node.Items) {
    if (item.What != Node::Kind::Scalar) return false;
  }
  return node.Members.empty();
}

// The caller has already written the indentation before the node's first character, and writes
// whatever follows its last. Only inner lines and the closing bracket are indented here: at depth
// 1, members get four spaces and the bracket two.
void Print(std::string& out, const Node& node, std::size_t depth) {
  const std::string indent(2 * depth + 2, ' ');
  const std::string closing(2 * depth, ' ');
  switch (node.What) {
    case Node::Kind::Scalar:
      out += node.Text;
      return;
    case Node::Kind::Array:
      if (IsFlat(node)) {
        out += '[';
        for (std::size_t i = 0; i < node.Items.size(); ++i) {
          if (i > 0) out += ", ";
          out += node.Items[i].Text;
        }
        out += ']';
        return;
      }
      out += "[\n";
      for (std::size_t i = 0; i < node.Items.size(); ++i) {
        out += indent;
        Print(out, node.Items[i], depth + 1);
        out += i + 1 < node.Items.size() ? ",\n" : "\n";
      }
      out += closing + "]";
      return;
    case Node::Kind::Object:
      if (node.Members.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      for (std::size_t i = 0; i < node.Members.size(); ++i) {
        out += indent + Quoted(node.Members[i].first) + ": ";
        Print(out, node.Members[i].second, depth + 1);
        out += i + 1 < node.Members.size() ? ",\n" : "\n";
      }
      out += closing + "}";
      return;
  }
}

// The type is passed apart from the field so that a list can ask for its item's schema with the
// same field, whose Values and Of then describe the item.
Node TypeSchema(FieldType type, const FieldDescription& field) {
  Node schema = Object();
  switch (type) {
    case FieldType::Int32:
      schema.Add("type", String("integer"))
          .Add("minimum", Scalar("-2147483648"))
          .Add("maximum", Scalar("2147483647"));
      break;
    case FieldType::Int64:
      schema.Add("type", String("integer"));
      break;
    case FieldType::Count:
      schema.Add("type", String("integer")).Add("minimum", Scalar("0"));
      break;
    case FieldType::String:
      schema.Add("type", String("string"));
      break;
    case FieldType::Boolean:
      schema.Add("type", String("boolean"));
      break;
    case FieldType::Digest:
      // A JSON Schema pattern matches anywhere in a string unless anchored; without ^ and $ a
      // longer text holding 64 hex digits would pass.
      schema.Add("type", String("string")).Add("pattern", String("^[0-9a-f]{64}$"));
      break;
    case FieldType::Enum:
      schema.Add("enum", Strings(field.Values));
      break;
    case FieldType::Record:
      schema.Add("$ref", String("#/$defs/" + std::string(field.Of)));
      break;
    case FieldType::List:
      // Item must not be List itself: the same field is handed down, so the recursion would never
      // end.
      schema.Add("type", String("array")).Add("items", TypeSchema(field.Item, field));
      break;
    case FieldType::StringOrZero:
      schema.Add("anyOf", Array({Object().Add("type", String("string")),
                                 Object().Add("const", Scalar("0"))}));
      break;
    case FieldType::Packed:
      schema.Add("type", String("string")).Add("pattern", String("^[A-Za-z0-9+/]*$"));
      break;
    case FieldType::FolderEntry: {
      Node count = Object();
      count.Add("type", String("integer")).Add("minimum", Scalar("0"));
      // With items false, nothing may follow the two prefixItems: [3, "a"] passes, [3, "a", 1]
      // does not.
      schema.Add("type", String("array"))
          .Add("prefixItems", Array({count, Object().Add("type", String("string"))}))
          .Add("items", Scalar("false"));
      break;
    }
  }
  return schema;
}

Node FieldSchema(const FieldDescription& field) {
  Node schema = TypeSchema(field.Type, field);
  if (field.Nullable) {
    // Wrapped in anyOf rather than given a second type, because an enum or a $ref schema has no
    // type member to extend.
    schema = Object().Add("anyOf", Array({schema, Object().Add("type", String("null"))}));
  }
  // Added after the wrapping, so the help describes the whole field and not just its non-null
  // branch, and put in front so that it prints first.
  if (!field.Help.empty())
    schema.Members.insert(schema.Members.begin(), {"description", String(field.Help)});
  return schema;
}

Node RecordSchema(const ResultDescription& result) {
  Node properties = Object();
  std::vector<std::string_view> required;
  for (const FieldDescription& field : result.Fields) {
    properties.Add(std::string(field.Key), FieldSchema(field));
    // Presence and null are separate: a nullable field that is always present is still required,
    // with null as a permitted value.
    if (field.When == Presence::Always) required.push_back(field.Key);
  }
  Node schema = Object();
  schema.Add("description", String(result.Help))
      .Add("type", String("object"))
      .Add("properties", std::move(properties))
      .Add("required", Strings(required))
      .Add("additionalProperties", Scalar("false"));
  return schema;
}

// The results `name` holds, itself first, each once.
void Collect(std::string_view name, std::vector<std::string_view>& names) {
  for (std::string_view seen : names) {
    if (seen == name) return;
  }
  // Recorded before its fields are followed, so results that hold each other end the recursion at
  // the check above.
  names.push_back(name);
  for (const FieldDescription& field : DescriptionOf(name).Fields) {
    if (!field.Of.empty()) Collect(field.Of, names);
  }
}

}  // namespace

std::string JsonSchemaOf(std::string_view name) {
  const OutputDescription* output = nullptr;
  std::vector<std::string_view> outputNames;
  for (const OutputDescription& each : Outputs()) {
    outputNames.push_back(each.Name);
    // The pointer is used after the loop, so what Outputs() returns must outlive it.
    if (each.Name == name) output = &each;
  }
  if (output == nullptr) {
    std::string names;
    for (std::string_view each : outputNames)
      names += (names.empty() ? "" : ", ") + std::string(each);
    throw ArgumentError("no JSON output is named \"" + std::string(name) +
                        "\"; the outputs: " + names);
  }
  std::vector<std::string_view> held;
  // One list serves all the output's results, so a record that two of them hold is defined once.
  for (std::string_view result : output->Results) Collect(result, held);
  Node defs = Object();
  for (std::string_view result : held) {
    defs.Add(std::string(result), RecordSchema(DescriptionOf(result)));
  }
  Node schema = Object();
  schema.Add("$schema", String("https://json-schema.org/draft/2020-12/schema"))
      .Add("title", String("quorvel " + std::string(output->Name)))
      .Add("description", String(output->Help));
  if (output->Results.size() == 1) {
    schema.Add("$ref", String("#/$defs/" + std::string(output->Results.front())));
  } else {
    // oneOf accepts a value only if exactly one choice matches, so the results of one output must
    // be distinguishable by their schemas.
    Node choices = Array();
    for (std::string_view result : output->Results) {
      choices.Items.push_back(Object().Add("$ref", String("#/$defs/" + std::string(result))));
    }
    schema.Add("oneOf", std::move(choices));
  }
  schema.Add("$defs", std::move(defs));
  std::string text;
  Print(text, schema, 0);
  text += '\n';
  return text;
}

std::string DescriptionsJson() {
  Node results = Array();
  for (const ResultDescription& result : Descriptions()) {
    Node fields = Array();
    for (const FieldDescription& field : result.Fields) {
      Node each = Object();
      // Each field gets the same keys, with null where Item, Of, Column or Heading does not apply,
      // so a reader need not test for missing keys.
      each.Add("Key", String(field.Key))
          .Add("Type", String(TypeName(field.Type)))
          .Add("Item",
               field.Type == FieldType::List ? String(TypeName(field.Item)) : Scalar("null"))
          .Add("Of", field.Of.empty() ? Scalar("null") : String(field.Of))
          .Add("Nullable", Scalar(field.Nullable ? "true" : "false"))
          .Add("When", String(PresenceName(field.When)))
          .Add("Column", field.Column.empty() ? Scalar("null") : String(field.Column))
          .Add("Heading", field.Heading.empty() ? Scalar("null") : String(field.Heading))
          .Add("Values", Strings(field.Values))
          .Add("Help", String(field.Help));
      fields.Items.push_back(std::move(each));
    }
    Node each = Object();
    each.Add("Name", String(result.Name))
        .Add("Help", String(result.Help))
        .Add("Fields", std::move(fields))
        .Add("CsvOrder", Strings(result.CsvOrder))
        .Add("TextOrder", Strings(result.TextOrder));
    results.Items.push_back(std::move(each));
  }
  Node outputs = Array();
  for (const OutputDescription& output : Outputs()) {
    Node each = Object();
    each.Add("Name", String(output.Name))
        .Add("Help", String(output.Help))
        .Add("Results", Strings(output.Results));
    outputs.Items.push_back(std::move(each));
  }
  Node all = Object();
  all.Add("Results", std::move(results)).Add("Outputs", std::move(outputs));
  std::string text;
  Print(text, all, 0);
  text += '\n';
  return text;
}

}  // namespace Quorvel
