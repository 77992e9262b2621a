#ifndef QUORVEL_RENDER_JSON_KEYS_HPP_
#define QUORVEL_RENDER_JSON_KEYS_HPP_

/// \file
/// \brief The `"Key":` texts of a result's JSON fields, made once from its description, for
/// writers that write a record field by field.
///
/// Threads: JsonKeysOf() only reads the descriptions, which never change, and may be called from
/// any number of threads at once; WriteKey() writes to its Output, which one thread uses at a
/// time.

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvel/describe/descriptions.hpp"
#include "quorvel/render/output.hpp"

namespace Quorvel {

/// The `"Key":` of each field of result `name`, in its order: the first after `open`, the others
/// after a comma. `order` is the order the writer writes the values in; a description that lists
/// other fields is the writer's fault: std::logic_error, thrown when the keys are made (once,
/// not per row). Throws ArgumentError for a name that is not a result's.
inline std::vector<std::string> JsonKeysOf(std::string_view name, std::string_view open,
                                           std::initializer_list<std::string_view> order) {
  std::vector<std::string> keys;
  const std::vector<FieldDescription>& fields = DescriptionOf(name).Fields;
  bool same = fields.size() == order.size();
  for (std::size_t i = 0; same && i < fields.size(); ++i) same = fields[i].Key == order.begin()[i];
  if (!same) {
    throw std::logic_error("the writer of \"" + std::string(name) +
                           "\" does not write the fields its description has");
  }
  for (const FieldDescription& field : fields) {
    keys.push_back(std::string(keys.empty() ? open : ",") + "\"" + std::string(field.Key) + "\":");
  }
  return keys;
}

/// Writes a member's `"Key":`, whose length is one of a few: a copy of a length known when
/// compiled is a few moves, where one of any length is a call (1M tags: 5% of the time).
template <std::size_t... Lengths>
void WriteKey(Output& out, std::string_view key, std::index_sequence<Lengths...>) {
  bool written =
      ((key.size() == Lengths + 1 ? (out.Write(std::string_view(key.data(), Lengths + 1)), true)
                                  : false) ||
       ...);
  if (!written) out.Write(key);
}

/// Writes `key` as it is (see above).
inline void WriteKey(Output& out, std::string_view key) {
  WriteKey(out, key, std::make_index_sequence<24>());
}

}  // namespace Quorvel

#endif  // QUORVEL_RENDER_JSON_KEYS_HPP_
