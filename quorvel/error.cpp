/*
 * Builds the library's exceptions, whose constructors all hand message, path and offset down to
 * one base, and supplies the error category that turns placement codes into text.
 */
#include "quorvel/error.hpp"

#include <string>
#include <utility>

namespace Quorvel {

// The path is stored beside the message and never added to it, so whoever composes the message
// must name the file there too.
Error::Error(const std::string& message, std::string path, std::optional<std::int64_t> offset)
    : std::runtime_error(message), path_(std::move(path)), offset_(offset) {}

OpenError::OpenError(const std::string& message, std::string path, std::error_code code)
    : Error(message, std::move(path), std::nullopt), code_(code) {}

ReadError::ReadError(const std::string& message, std::string path, std::int64_t offset,
                     std::error_code code)
    : Error(message, std::move(path), offset), code_(code) {}

// Number 7 against a one-tag table at "a.map" reads "a.map: no tag 7: the table holds 1 tag"; an
// empty path drops the prefix.
TagNumberError::TagNumberError(std::size_t number, std::size_t count, std::string path)
    : Error((path.empty() ? std::string() : path + ": ") + "no tag " + std::to_string(number) +
                ": the table holds " + std::to_string(count) + (count == 1 ? " tag" : " tags"),
            // A copy: the message above reads `path`, and arguments are made in no set order.
            path, std::nullopt),
      number_(number),
      count_(count) {}

namespace {

class PlaceErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "quorvel.place"; }
  std::string message(int value) const override {
    switch (static_cast<PlaceErrc>(value)) {
      case PlaceErrc::LinkInTheWay:
        return "a symbolic link in the way";
      case PlaceErrc::NotAFolder:
        return "not a folder";
      case PlaceErrc::IsAFolder:
        return "a folder in the way";
      case PlaceErrc::NameTaken:
        return "the name is taken";
      case PlaceErrc::WrittenThisRun:
        return "a file written in this run is there";
      case PlaceErrc::TooDeep:
        return "too many folders deep";
    }
    // Reached for integers outside the enumerators, such as 0 or 7, since an error_code can pair
    // any int with this category.
    return "unknown place error " + std::to_string(value);
  }
};

}  // namespace

const std::error_category& PlaceCategory() noexcept {
  // Categories compare by address, so every code must refer to this single object for `==` to
  // hold; its initialization is thread-safe.
  static const PlaceErrorCategory category;
  return category;
}

}  // namespace Quorvel
