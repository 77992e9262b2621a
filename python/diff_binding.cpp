// The diff of two maps, as the package's diff() hands it out: plain values in the shape of the
// tool's JSON (the descriptions' keys), made into the results' namedtuples by the package.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "python/binding.hpp"
#include "quorvel/quorvel.hpp"

namespace Quorvel {
namespace python {

namespace {

DiffKey KeyOf(const py::object& key) {
  if (key.is_none()) return DiffKey::Auto;
  if (!py::isinstance<py::str>(key)) throw py::type_error("key must be a str or None");
  const std::string text = key.cast<std::string>();
  if (text == "auto") return DiffKey::Auto;
  if (text == "name") return DiffKey::Name;
  if (text == "id") return DiffKey::Identifier;
  if (text == "position") return DiffKey::Position;
  throw py::value_error("key must be one of auto, name, id, position, not " + text);
}

py::object CountOrNone(const std::optional<std::size_t>& value) {
  return value ? py::object(py::int_(*value)) : py::object(py::none());
}

py::object IntOrNone(const std::optional<std::int64_t>& value) {
  return value ? py::object(py::int_(*value)) : py::object(py::none());
}

// The map's tags are read by TagAt, which takes the shared form of a Map: one that owns
// nothing, valid for as long as the MapFile it views.
MapPtr Viewing(const MapFile& file) {
  return MapPtr(std::shared_ptr<Map>(), const_cast<Map*>(&file.Contents()));
}

py::dict FieldDict(const FieldChange& field) {
  py::dict d;
  d["Status"] = py::str(field.Layout ? "O" : "H");
  d["Record"] = py::str(std::string(field.Record));
  d["Field"] = py::str(std::string(field.Field));
  d["Before"] = py::int_(field.Before);
  d["After"] = py::int_(field.After);
  d["Layout"] = py::bool_(field.Layout);
  return d;
}

py::dict TagDict(const TagChange& change, const MapPtr& a, const MapPtr& b) {
  py::dict d;
  d["Status"] = py::str(change.Status);
  d["NumberA"] = CountOrNone(change.NumberA);
  d["NumberB"] = CountOrNone(change.NumberB);
  d["Rule"] = change.Rule ? py::object(py::str(std::string(PairRuleName(*change.Rule))))
                          : py::object(py::none());
  d["Ambiguous"] = py::bool_(change.Ambiguous);
  d["FolderChanged"] = py::bool_(change.FolderChanged);
  d["Before"] = change.NumberA ? TagAt(a, *change.NumberA) : py::object(py::none());
  d["After"] = change.NumberB ? TagAt(b, *change.NumberB) : py::object(py::none());
  d["FirstDifference"] = IntOrNone(change.FirstDifference);
  d["BytesDiffering"] = IntOrNone(change.BytesDiffering);
  return d;
}

py::dict SummaryDict(const MapDiff& diff, bool stat) {
  const DiffCounts& c = diff.Counts;
  py::dict d;
  d["Added"] = py::int_(c.Added);
  d["Removed"] = py::int_(c.Removed);
  d["Renamed"] = py::int_(c.Renamed);
  d["ClassChanged"] = py::int_(c.ClassChanged);
  d["IdentifierChanged"] = py::int_(c.IdentifierChanged);
  d["Resized"] = py::int_(c.Resized);
  d["DataChanged"] = py::int_(c.DataChanged);
  d["HeaderChanged"] = py::int_(c.HeaderChanged);
  d["OnlyMoved"] = py::int_(c.OnlyMoved);
  d["Ambiguous"] = py::int_(c.Ambiguous);
  d["FilteredOut"] = py::int_(diff.FilteredOut);
  d["Verdict"] = py::str(std::string(VerdictText(diff.Verdict)));
  d["DataCompared"] = py::bool_(diff.DataCompared);
  py::list stats;
  if (stat) {
    for (const ClassStat& each : diff.Stat) {
      py::dict s;
      s["Class"] = Text(each.Class);
      s["BytesAdded"] = py::int_(each.BytesAdded);
      s["BytesRemoved"] = py::int_(each.BytesRemoved);
      s["BytesChanged"] = py::int_(each.BytesChanged);
      stats.append(std::move(s));
    }
  }
  d["Stat"] = std::move(stats);
  return d;
}

// The diff of two maps, each a path or a quorvel.MapFile: {"PathA", "PathB", "DataCompared",
// "Fields", "Tags", "Summary"}, the records as dicts, each tag as a quorvel.Tag.
py::dict Diff(const py::object& a, const py::object& b, bool data, const py::object& key,
              std::size_t threads, bool stat) {
  DiffOptions options;
  options.Data = data;
  options.Key = KeyOf(key);
  options.Threads = threads;
  // Held for the call: a MapFile closed meanwhile on another thread leaves them open.
  const OpenMapPtr openA = OpenSource(a, "a");
  const OpenMapPtr openB = OpenSource(b, "b");
  MapDiff diff;
  {
    py::gil_scoped_release unlocked;
    diff = DiffMaps(*openA->File, *openB->File, options);
  }
  const MapPtr viewA = Viewing(*openA->File);
  const MapPtr viewB = Viewing(*openB->File);
  py::list fields;
  for (const FieldChange& field : diff.Fields) fields.append(FieldDict(field));
  py::list tags;
  for (const TagChange& change : diff.Tags) tags.append(TagDict(change, viewA, viewB));
  py::dict result;
  result["PathA"] = FsText(diff.PathA);
  result["PathB"] = FsText(diff.PathB);
  result["DataCompared"] = py::bool_(diff.DataCompared);
  result["Fields"] = std::move(fields);
  result["Tags"] = std::move(tags);
  result["Summary"] = SummaryDict(diff, stat);
  return result;
}

// Digests as Python has them: bytes, or None for data not within the file.
py::list DigestList(const std::vector<std::optional<Sha256Digest>>& digests) {
  py::list out;
  for (const std::optional<Sha256Digest>& digest : digests) {
    if (digest) {
      out.append(py::bytes(reinterpret_cast<const char*>(digest->data()), digest->size()));
    } else {
      out.append(py::none());
    }
  }
  return out;
}

// The SHA-256 of each tag's data of `map`, read from its file, in table order. The file must
// hold the map's own table (MismatchError).
py::list Hashes(const MapPtr& map, std::size_t threads) {
  std::vector<std::optional<Sha256Digest>> digests;
  {
    py::gil_scoped_release unlocked;
    MapFile file(map->FilePath);
    const Map& there = file.Contents();
    if (there.SecondaryMagic != map->SecondaryMagic ||
        there.Objects.Identifier != map->Objects.Identifier ||
        there.Objects.Offset != map->Objects.Offset || there.Objects.Size != map->Objects.Size ||
        there.Objects.Class != map->Objects.Class || there.Objects.Name != map->Objects.Name) {
      throw MismatchError(
          VisibleText(map->FilePath) + ": the file holds another table than the Map's now",
          map->FilePath);
    }
    digests = HashTags(file, threads);
  }
  return DigestList(digests);
}

// The same for a map, a path or a quorvel.MapFile, through its open file.
py::list SourceHashes(const py::object& source, std::size_t threads) {
  const OpenMapPtr open = OpenSource(source, "source");
  std::vector<std::optional<Sha256Digest>> digests;
  {
    py::gil_scoped_release unlocked;
    digests = HashTags(*open->File, threads);
  }
  return DigestList(digests);
}

}  // namespace

void BindDiff(py::module_& m) {
  m.def("_diff", &Diff, py::arg("a"), py::arg("b"), py::arg("data"), py::arg("key"),
        py::arg("threads"), py::arg("stat"),
        "_diff(a, b, data, key, threads, stat)\n--\n\nThe diff of two maps, as plain values.");
  m.def("_hashes", &Hashes, py::arg("map"), py::arg("threads"),
        "_hashes(map, threads)\n--\n\nThe SHA-256 of each tag's data, None when not within "
        "the file.");
  m.def("_source_hashes", &SourceHashes, py::arg("source"), py::arg("threads"),
        "_source_hashes(source, threads)\n--\n\nThe SHA-256 of each tag's data of a path or "
        "MapFile, None when not within the file.");
}

}  // namespace python
}  // namespace Quorvel
