/*
 * Copies the chosen tags' data from an opened map into files, one tag at a time in the order
 * requested. The whole request is checked first; then each tag's blocks go to a file that gets its
 * name only at the commit. A failure to place, read or write one tag becomes an outcome for the
 * Report hook and the run goes on. A stop request ends the run after one last report, and a
 * changed map ends it by exception.
 */
#include "quorvel/extract/extraction.hpp"

#include <cstring>

#include "quorvel/data/map_file.hpp"
#include "quorvel/data/tag_data.hpp"
#include "quorvel/text/visible_text.hpp"

namespace Quorvel {

namespace {

// Thrown to get out of the block callback and the read around it when a stop is asked for. It has
// no base class, so the handlers for errors let it through to the outer one.
struct Stopped {};

// Compares the block with itself one byte further on: if the first byte is 0 and each byte equals
// the next, all are 0. `count` must be at least 1, or count - 1 would wrap.
bool AllZeros(const std::uint8_t* bytes, std::size_t count) {
  return bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0;
}

ExtractOutcomeKind KindOf(const PlaceError& error) {
  const std::error_code code = error.Code();
  if (code == PlaceErrc::NameTaken || code == PlaceErrc::IsAFolder) {
    return ExtractOutcomeKind::Exists;
  }
  if (code == PlaceErrc::WrittenThisRun) return ExtractOutcomeKind::ReplacesFileWrittenThisRun;
  if (code == PlaceErrc::LinkInTheWay || code == PlaceErrc::NotAFolder ||
      code == PlaceErrc::TooDeep) {
    return ExtractOutcomeKind::UnsafePlace;
  }
  // Any code not matched above, such as one from the system, counts as a failure to write.
  return ExtractOutcomeKind::WriteFailed;
}

// Every part handed in must be of this map: a tag number past the table, or places made for
// another, would index past what the places and the table hold.
void CheckRequest(const MapFile& file, const ExtractPaths& places, const ExtractRequest& request) {
  const std::size_t count = file.TagCount();
  for (std::size_t number : request.Tags) {
    if (number >= count) throw TagNumberError(number, count, file.Path());
  }
  if (places.size() != count) {
    throw MismatchError(file.Path() + ": the extraction places are of a map of " +
                            std::to_string(places.size()) + " tags, not of this one (" +
                            std::to_string(count) + " tags)",
                        file.Path());
  }
  // Identity 0 means the places came from a bare table, so the tag count is the only check they
  // get.
  if (places.MapIdentity() != 0 && places.MapIdentity() != file.Identity()) {
    throw MismatchError(
        file.Path() + ": the extraction places were made for another opened map, not this one",
        file.Path());
  }
}

}  // namespace

std::string_view KindName(ExtractOutcomeKind kind) noexcept {
  switch (kind) {
    case ExtractOutcomeKind::Written:
      return "written";
    case ExtractOutcomeKind::Exists:
      return "exists";
    case ExtractOutcomeKind::ReplacesFileWrittenThisRun:
      return "replaces-file-written-this-run";
    case ExtractOutcomeKind::NotWithinFile:
      return "not-within-file";
    case ExtractOutcomeKind::UnsafePlace:
      return "unsafe-place";
    case ExtractOutcomeKind::WriteFailed:
      return "write-failed";
    case ExtractOutcomeKind::Stopped:
      return "stopped";
  }
  // Reached only by a value outside the enumeration.
  return "unknown";
}

ExtractEnd ExtractTags(const MapFile& file, const ExtractPaths& places, OutputFolder& folder,
                       const ExtractRequest& request) {
  CheckRequest(file, places, request);
  const Map& map = file.Contents();
  auto stopRequested = [&] { return request.StopRequested && request.StopRequested(); };
  auto report = [&](const ExtractOutcome& outcome) {
    if (request.Report) request.Report(outcome);
  };
  const std::int64_t length = file.Length();
  for (std::size_t number : request.Tags) {
    // operator[] returns by value; binding the result to a const reference keeps it alive for this
    // pass.
    const ExtractPath& place = places[number];
    const std::int32_t size = map.Objects.Size[number];
    ExtractOutcome outcome{number, {}, size, false, {}, ExtractOutcomeKind::Written, {}};
    auto fail = [&](ExtractOutcomeKind kind, const std::string& why, std::error_code code) {
      outcome.Kind = kind;
      outcome.Message = TagLabel(number, map.Objects.Name[number]) + ": " + why;
      outcome.Code = code;
    };
    try {
      if (stopRequested()) throw Stopped{};
      // Tested before Create, so that a tag refused here has no file begun.
      if (!DataWithinFile(map, number, length)) {
        outcome.Kind = ExtractOutcomeKind::NotWithinFile;
        outcome.Message = NotWithinFileText(map, number, length);
        report(outcome);
        continue;
      }
      std::string path = places.Joined(number);
      try {
        OutputFolder::File out =
            folder.Create(places, place.Folder, std::string(place.File), request.Force, number);
        ReadTagData(file, number, [&](const std::uint8_t* bytes, std::size_t count) {
          if (stopRequested()) throw Stopped{};
          if (AllZeros(bytes, count)) {
            out.Skip(count);
          } else {
            out.Write(reinterpret_cast<const char*>(bytes), count);
          }
        });
        // Called when the data is complete but not yet under its name, so a throw from the hook
        // skips Commit. The empty Kind is value 0, which is Written.
        if (request.Committing) request.Committing({number, path, size, true, {}, {}, {}});
        out.Commit();
        outcome.Written = true;
        // Set only once Commit has returned, so a failed tag is reported with an empty Path.
        outcome.Path = std::move(path);
      } catch (const PlaceError& error) {
        fail(KindOf(error), error.what(), error.Code());
      } catch (const MapChangedError&) {
        throw;  // every tag after would fail the same way
      } catch (const DataNotWithinFileError& error) {
        fail(ExtractOutcomeKind::NotWithinFile, error.what(), {});
      } catch (const EndOfStreamError& error) {  // the file was cut meanwhile
        fail(ExtractOutcomeKind::NotWithinFile, error.what(), {});
      } catch (const ReadError& error) {
        fail(ExtractOutcomeKind::WriteFailed, error.what(), error.Code());
      } catch (const Error& error) {
        fail(ExtractOutcomeKind::WriteFailed, error.what(), {});
      }
    } catch (const Stopped&) {
      // Both stop checks end here; when the stop came in mid-file, unwinding has already destroyed
      // `out`.
      outcome.Kind = ExtractOutcomeKind::Stopped;
      outcome.Message = TagLabel(number, map.Objects.Name[number]) + ": stopped; not written";
      report(outcome);
      return ExtractEnd::Stopped;
    }
    report(outcome);
  }
  return ExtractEnd::Completed;
}

}  // namespace Quorvel
