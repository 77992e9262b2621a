#include "quorvel/error.hpp"

#include <string>
#include <utility>

namespace Quorvel {

Error::Error(const std::string& message, std::string path, std::optional<std::int64_t> offset)
    : std::runtime_error(message), path_(std::move(path)), offset_(offset) {}

OpenError::OpenError(const std::string& message, std::string path, std::error_code code)
    : Error(message, std::move(path), std::nullopt), code_(code) {}

ReadError::ReadError(const std::string& message, std::string path, std::int64_t offset,
                     std::error_code code)
    : Error(message, std::move(path), offset), code_(code) {}

TagNumberError::TagNumberError(std::size_t number, std::size_t count, std::string path)
    : Error((path.empty() ? std::string() : path + ": ") + "no tag " + std::to_string(number) +
                ": the table holds " + std::to_string(count) + (count == 1 ? " tag" : " tags"),
            std::move(path), std::nullopt),
      number_(number),
      count_(count) {}

}  // namespace Quorvel
