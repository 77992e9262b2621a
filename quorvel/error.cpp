#include "quorvel/error.hpp"

#include <utility>

namespace Quorvel {

Error::Error(const std::string& message, std::string path, std::optional<std::int64_t> offset)
    : std::runtime_error(message), path_(std::move(path)), offset_(offset) {}

OpenError::OpenError(const std::string& message, std::string path, std::error_code code)
    : Error(message, std::move(path), std::nullopt), code_(code) {}

ReadError::ReadError(const std::string& message, std::string path, std::int64_t offset,
                     std::error_code code)
    : Error(message, std::move(path), offset), code_(code) {}

}  // namespace Quorvel
