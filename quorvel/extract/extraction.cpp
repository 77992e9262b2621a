#include "quorvel/extract/extraction.hpp"

#include <cstring>

#include "quorvel/data/tag_data.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

namespace {

struct Stopped {};

bool AllZeros(const std::uint8_t* bytes, std::size_t count) {
  return bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0;
}

}  // namespace

ExtractEnd ExtractTags(Stream& stream, const Map& map, const ExtractPaths& places,
                       OutputFolder& folder, const ExtractRequest& request) {
  auto stopRequested = [&] { return request.StopRequested && request.StopRequested(); };
  auto report = [&](const ExtractOutcome& outcome) {
    if (request.Report) request.Report(outcome);
  };
  std::int64_t length = stream.Length();
  try {
    for (std::size_t number : request.Tags) {
      if (stopRequested()) throw Stopped{};
      const ExtractPath& place = places[number];
      std::int32_t size = map.Objects.Size[number];
      if (!DataWithinFile(map, number, length)) {
        report({number, {}, size, false, NotWithinFileText(map, number, length)});
        continue;
      }
      std::string failure;
      std::string path = places.Joined(number);
      try {
        OutputFolder::File file =
            folder.Create(places, place.Folder, place.File, request.Force, number);
        ReadTagData(stream, map, number, [&](const std::uint8_t* bytes, std::size_t count) {
          if (stopRequested()) throw Stopped{};
          if (AllZeros(bytes, count)) {
            file.Skip(count);
          } else {
            file.Write(reinterpret_cast<const char*>(bytes), count);
          }
        });
        if (request.Committing) request.Committing({number, path, size, true, {}});
        file.Commit();
      } catch (const Error& error) {  // PlaceError, or the map's bytes could not be read
        failure = TagLabel(number, map.Objects.Name[number]) + ": " + error.what();
      }
      report({number, failure.empty() ? std::move(path) : std::string(), size, failure.empty(),
              failure});
    }
  } catch (const Stopped&) {
    return ExtractEnd::Stopped;
  }
  return ExtractEnd::Completed;
}

}  // namespace Quorvel
