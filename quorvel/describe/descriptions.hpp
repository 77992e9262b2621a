#ifndef QUORVEL_DESCRIBE_DESCRIPTIONS_HPP_
#define QUORVEL_DESCRIBE_DESCRIPTIONS_HPP_

/// \file
/// \brief Every result the library produces, field by field: the one place its JSON keys, CSV
/// columns, text headings, types and presence are named.
///
/// The tool's writers, the report page's data, the Python module and the JSON Schemas in
/// doc/schema/ are all made from these descriptions, so that none of them names a field on its
/// own. One rule holds for "nothing": a field is in every record of its result (0, `[]` or
/// `null` when there is nothing) unless it is asked for (Presence::WithHashes), and then it is in
/// every record.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/export.hpp"

namespace Quorvel {

/// What a field's value is.
enum class FieldType {
  Int32,         ///< A signed 32-bit integer, as the file holds it.
  Int64,         ///< A signed 64-bit integer (a file offset, a length).
  Count,         ///< A non-negative integer: a tag number, a count.
  String,        ///< UTF-8 text.
  Digest,        ///< A SHA-256 digest: 64 lowercase hexadecimal digits.
  Enum,          ///< One of the texts in FieldDescription::Values.
  Record,        ///< A record of the result named by FieldDescription::Of.
  List,          ///< A list of FieldDescription::Item (a record of Of when Item is Record).
  StringOrZero,  ///< A string, or 0 where it follows from other fields (the page's File).
  FolderEntry,   ///< A pair [parent folder's number, folder name] (the page's Folders).
  Boolean,       ///< true or false.
  /// A column of whole numbers in one string (the page's tag columns): each number's difference
  /// from the one before (from 0 for the first), zig-zag coded (0, -1, 1, -2, ... as 0, 1, 2,
  /// 3, ...), in base-64 digits (A-Z a-z 0-9 + /) of five bits each, the lowest first, a digit
  /// of 32 or more saying that another follows.
  Packed,
};

/// When a field is in a record. Nothing about the map decides it: only what is asked for.
enum class Presence {
  Always,      ///< In every record; 0, `[]` or `null` when there is nothing.
  WithHashes,  ///< In every record when hashes are asked for (`--hash`), else in none.
};

/// One field of a result.
struct FieldDescription {
  /// The JSON key, which is also the Python field's name ("FileOffset").
  std::string_view Key;
  /// What the value is.
  FieldType Type;
  /// For a List, what each item is.
  FieldType Item = FieldType::Int64;
  /// For a Record, or a List of records: the name of that record's description.
  std::string_view Of = {};
  /// Whether `null` stands for nothing (an absent name, a region that is not a tag's).
  bool Nullable = false;
  /// When the field is present.
  Presence When = Presence::Always;
  /// The CSV column, or empty when CSV has none for it.
  std::string_view Column = {};
  /// The text column's heading, or empty when text shows no column for it.
  std::string_view Heading = {};
  /// For an Enum, every text the value may be.
  std::vector<std::string_view> Values = {};
  /// What it is, in a line.
  std::string_view Help = {};
};

/// A result: one record kind with its fields in JSON order (the Python namedtuple's order).
struct ResultDescription {
  /// Its name, the Python namedtuple's ("Tag", "Finding").
  std::string_view Name;
  /// What it is, in a line.
  std::string_view Help;
  /// Its fields, in the order JSON writes them.
  std::vector<FieldDescription> Fields;
  /// The keys of the fields CSV writes, in column order (empty: no CSV).
  std::vector<std::string_view> CsvOrder = {};
  /// The keys of the fields text shows as columns, in column order (empty: none).
  std::vector<std::string_view> TextOrder = {};

  /// The field of key `key`. Throws ArgumentError, listing the keys, for a key it has not.
  QUORVEL_API const FieldDescription& Field(std::string_view key) const;
  /// Whether it has a field of key `key`. Throws nothing.
  QUORVEL_API bool Has(std::string_view key) const noexcept;
};

/// A JSON output: a document, or one line of JSON Lines, which is one of the results named.
struct OutputDescription {
  /// The output's name, the schema's file name without ".schema.json" ("tags").
  std::string_view Name;
  /// Which command writes it, in a line.
  std::string_view Help;
  /// The results a document (or line) may be, by name.
  std::vector<std::string_view> Results;
};

/// Every result, each record before the records that hold it. The list never changes while
/// the process runs; it may be read from any thread.
QUORVEL_API const std::vector<ResultDescription>& Descriptions();

/// The result named `name`. Throws ArgumentError, listing the names, for a name that is not
/// one.
QUORVEL_API const ResultDescription& DescriptionOf(std::string_view name);

/// Every JSON output: tags, dump, info, check, layout, manifest, the page's data and diff.
QUORVEL_API const std::vector<OutputDescription>& Outputs();

/// The JSON Schema (2020-12) of output `name`, as the text doc/schema/NAME.schema.json holds,
/// made from the descriptions. Throws ArgumentError for a name that is not an output's.
QUORVEL_API std::string JsonSchemaOf(std::string_view name);

/// The CSV header row of a result's flattened rows, LF included: the columns of `outer` (its
/// CsvOrder) then those of `inner`, the fields `hashes` does not ask for left out. A record
/// field in a CsvOrder stands for its record's columns, each followed by '_' and the field's
/// column (TagChange's Before: index_a, class_a, ...). Throws ArgumentError for a name that is
/// not a result's.
QUORVEL_API std::string CsvHeaderOf(std::string_view outer, std::string_view inner, bool hashes);

/// The same for rows made of the columns of several results, in the order given (the diff's:
/// {"DiffStart", "TagChange", "FieldChange"}). Throws ArgumentError for a name that is not a
/// result's.
QUORVEL_API std::string CsvHeaderOf(std::initializer_list<std::string_view> results, bool hashes);

/// The descriptions as one JSON document, for generators in other languages (the Python
/// module's stubs): {"Results":[{"Name","Help","Fields":[{"Key","Type","Item","Of",
/// "Nullable","When","Column","Heading","Values","Help"}],"CsvOrder","TextOrder"}],
/// "Outputs":[{"Name","Help","Results"}]}. Throws nothing but std::bad_alloc.
QUORVEL_API std::string DescriptionsJson();

/// "int32", "int64", "count", "string", "digest", "enum", "record", "list", "string-or-zero",
/// "folder-entry", "boolean", "packed".
QUORVEL_API std::string_view TypeName(FieldType type) noexcept;

/// "always", "with-hashes".
QUORVEL_API std::string_view PresenceName(Presence when) noexcept;

}  // namespace Quorvel

#endif  // QUORVEL_DESCRIBE_DESCRIPTIONS_HPP_
