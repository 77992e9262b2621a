/*
 * Hands the path's bytes, as unsigned ones, to the shared UTF-8 sanitizer and returns what it
 * appends.
 */
#include "quorvel/text/visible_text.hpp"

#include "quorvel/io/internal/utf8.hpp"

namespace Quorvel {

std::string WellFormedText(std::string_view path) {
  std::string text;
  internal::AppendSanitizedUtf8(text, reinterpret_cast<const std::uint8_t*>(path.data()),
                                path.size(), true);
  return text;
}

}  // namespace Quorvel
