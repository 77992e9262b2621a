// The model beyond the table: checks, layout, filter, tag data and extraction, and the
// pictures and pages the render library draws, each over a map named by a path.
#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "python/binding.hpp"
#include "quorvel/quorvel.hpp"
#include "quorvel/render/layout_svg.hpp"
#include "quorvel/render/output.hpp"
#include "quorvel/render/report_page.hpp"

namespace Quorvel {
namespace python {

namespace {

// What a map argument names: a path (str, os.PathLike), or the map's bytes (a bytes-like
// object) with `name` standing for its path.
struct MapSource {
  std::string Path;
  std::optional<std::vector<std::uint8_t>> Bytes;
};

MapSource SourceOf(const py::object& source, const py::object& name) {
  if (PyObject_CheckBuffer(source.ptr()) != 0) {
    py::buffer buffer = py::reinterpret_borrow<py::buffer>(source);
    py::buffer_info view = buffer.request();
    if (!PyBuffer_IsContiguous(view.view(), 'C')) {
      throw py::type_error("needs a contiguous bytes-like object");
    }
    const auto* start = static_cast<const std::uint8_t*>(view.ptr);
    auto size = static_cast<std::size_t>(view.size * view.itemsize);
    return {PathBytes(name), std::vector<std::uint8_t>(start, start + size)};
  }
  return {PathBytes(source), std::nullopt};
}

// The layout of the map a MapSource names, read without the GIL.
MapLayout LayoutOf(MapSource source) {
  py::gil_scoped_release release;
  if (!source.Bytes) return ReadLayout(source.Path);
  MemoryStream stream(std::move(*source.Bytes), source.Path);
  return ReadLayout(stream, source.Path);
}

// A path as the tool's JSON writes it: bytes that are not UTF-8 as U+FFFD.
py::str JsonPath(const std::string& path) { return Text(WellFormedText(path)); }

py::object NameOrNone(const std::string& name) {
  return name.empty() ? py::object(py::none()) : py::object(Text(name));
}

// An argument that must be a str, or a TypeError that names it.
std::string StrArgument(const py::handle& value, const char* what) {
  if (!PyUnicode_Check(value.ptr())) {
    throw py::type_error(std::string(what) + " must be a str, not " +
                         Py_TYPE(value.ptr())->tp_name);
  }
  return value.cast<std::string>();
}

// An argument that must be an int, or a TypeError that names it.
py::int_ IntArgument(const py::handle& value, const char* what) {
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
    throw py::type_error(std::string(what) + " must be an int, not " +
                         Py_TYPE(value.ptr())->tp_name);
  }
  return py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
}

std::vector<std::string> CheckNamesOf(const py::object& names) {
  std::vector<std::string> checks;
  if (names.is_none()) return checks;
  if (PyUnicode_Check(names.ptr())) {
    checks.push_back(StrArgument(names, "a check's name"));
  } else {
    for (const py::handle& check : names) checks.push_back(StrArgument(check, "a check's name"));
  }
  return checks;
}

py::list Check(const py::object& source, const py::object& name, const py::object& select,
               const py::object& ignore, std::size_t maxPerCheck) {
  CheckOptions options{CheckNamesOf(select), CheckNamesOf(ignore), maxPerCheck};
  // What the library refuses (a misspelt check name) is a ValueError with its message.
  try {
    ValidateCheckOptions(options);
  } catch (const ArgumentError& e) {
    throw py::value_error(e.what());
  }
  MapSource map = SourceOf(source, name);
  CheckReport report;
  {
    py::gil_scoped_release release;
    if (map.Bytes) {
      MemoryStream stream(std::move(*map.Bytes), map.Path);
      report = CheckMap(stream, map.Path, options);
    } else {
      report = CheckMap(map.Path, options);
    }
  }
  py::str path = JsonPath(map.Path);
  py::list result;
  const RecordType& type = TheTypes().Finding;
  for (const Finding& f : report.Findings) {
    py::list tags;
    for (std::size_t tag : f.Tags) tags.append(tag);
    result.append(Record(type)
                      .Set("FilePath", path)
                      .Set("Check", py::str(f.Check))
                      .Set("Severity", py::str(SeverityName(f.Level)))
                      .Set("Offset", py::int_(f.Offset))
                      .Set("Message", Text(f.Message))
                      .Set("Tags", tags)
                      .Set("Omitted", py::int_(f.Omitted))
                      .Make());
  }
  return result;
}

py::object Layout(const py::object& source, const py::object& name) {
  MapLayout layout = LayoutOf(SourceOf(source, name));
  LayoutAnalysis analysis;
  {
    py::gil_scoped_release release;
    analysis = Analyse(layout);
  }
  const Types& types = TheTypes();
  py::list regions;
  for (const Region& r : analysis.Regions) {
    bool tag = r.Kind == RegionKind::Tag;
    regions.append(
        Record(types.Region)
            .Set("Kind", py::str(KindName(r.Kind)))
            .Set("Start", py::int_(r.Start))
            .Set("Length", py::int_(r.Length))
            .Set("Number", IntOrNone(tag, static_cast<std::int64_t>(r.Number)))
            .Set("Name", tag ? NameOrNone(layout.Contents.Objects.Name[r.Number]) : py::none())
            .Make());
  }
  py::list gaps;
  for (const Gap& g : analysis.Gaps) {
    gaps.append(
        Record(types.Gap).Set("Start", py::int_(g.Start)).Set("Length", py::int_(g.Length)).Make());
  }
  py::list overlaps;
  auto side = [&](const Region& r) {
    return Record(types.Side)
        .Set("Kind", py::str(KindName(r.Kind)))
        .Set("Number", IntOrNone(r.Kind == RegionKind::Tag, static_cast<std::int64_t>(r.Number)))
        .Make();
  };
  for (const Overlap& o : analysis.Overlaps) {
    overlaps.append(Record(types.Overlap)
                        .Set("Start", py::int_(o.Start))
                        .Set("Length", py::int_(o.Length))
                        .Set("First", side(o.First))
                        .Set("Second", side(o.Second))
                        .Make());
  }
  return Record(types.Layout)
      .Set("FilePath", JsonPath(layout.Contents.FilePath))
      .Set("FileLength", py::int_(layout.FileLength))
      .Set("Regions", regions)
      .Set("Gaps", gaps)
      .Set("Overlaps", overlaps)
      .Set("OverlapsOmitted", py::int_(analysis.OmittedTagOverlaps))
      .Make();
}

// The filter the tool's --class, --name and --id make (the library pads class codes), an
// identifier as an int or as the tool's decimal or 0x text. What the library refuses is a
// ValueError with its message.
TagFilter FilterOf(const py::object& classes, const py::object& name, const py::object& id) {
  TagFilter filter;
  if (!classes.is_none()) {
    if (PyUnicode_Check(classes.ptr())) {
      filter.Classes.push_back(StrArgument(classes, "classes"));
    } else {
      for (const py::handle& code : classes) {
        filter.Classes.push_back(StrArgument(code, "a class code"));
      }
    }
  }
  if (!name.is_none()) filter.NameGlob = StrArgument(name, "name");
  if (!id.is_none()) {
    if (PyUnicode_Check(id.ptr())) {
      filter.Identifier = ParseIdentifier(id.cast<std::string>());
      if (!filter.Identifier) {
        throw py::value_error("id: not a 32-bit decimal or 0x hex number: " +
                              id.cast<std::string>());
      }
    } else {
      py::int_ given = IntArgument(id, "id");
      long long value = PyLong_AsLongLong(given.ptr());
      if (value == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::value_error("id: not a 32-bit value");
      }
      // The tool takes 0x hex of all 32 bits: 0xE08F0001 names the same tag as -527499263.
      if (value < INT32_MIN || value > UINT32_MAX) throw py::value_error("id: not a 32-bit value");
      filter.Identifier = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
  }
  try {
    filter.Validate();
  } catch (const ArgumentError& e) {
    throw py::value_error(e.what());
  }
  return filter;
}

std::size_t TagNumber(const py::object& tag) {
  py::object number = py::hasattr(tag, "Number") ? tag.attr("Number") : tag;
  py::int_ given = IntArgument(number, "tag");
  long long value = PyLong_AsLongLong(given.ptr());
  if ((value == -1 && PyErr_Occurred()) || value < 0) {
    PyErr_Clear();
    throw py::index_error("tag " + py::str(given).cast<std::string>() + " out of range");
  }
  return static_cast<std::size_t>(value);
}

py::bytes ReadData(const py::object& path, const py::object& tag) {
  std::string bytes = PathBytes(path);
  std::size_t number = TagNumber(tag);
  std::vector<std::uint8_t> data;
  {
    py::gil_scoped_release release;
    MapFile file(bytes);
    if (number >= file.Contents().Objects.Name.size()) {
      // IndexError, once the GIL is back.
      throw std::out_of_range("tag " + std::to_string(number) + " out of range (" +
                              std::to_string(file.Contents().Objects.Name.size()) + " tags)");
    }
    data = ReadTagData(file, number);
  }
  return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
}

py::object Extract(const py::object& path, const py::object& folderPath, const py::object& classes,
                   const py::object& name, const py::object& id, bool force) {
  std::string mapPath = PathBytes(path);
  std::string folderBytes = PathBytes(folderPath);
  TagFilter filter = FilterOf(classes, name, id);
  std::vector<ExtractOutcome> written;
  std::vector<ExtractOutcome> failed;
  ExtractEnd end;
  std::optional<MapFile> file;
  {
    py::gil_scoped_release release;
    file.emplace(mapPath);
    const Map& map = file->Contents();
    // As many threads as the machine has, up to 8, for a big map: as the module always did.
    ExtractPaths places(*file, std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8));
    OutputFolder folder(folderBytes);
    ExtractRequest request;
    request.Tags = SelectTags(map, filter);
    request.Force = force;
    // Ctrl-C: Python's handler runs when asked for, with the GIL.
    request.StopRequested = [] {
      py::gil_scoped_acquire acquire;
      return PyErr_CheckSignals() != 0;
    };
    request.Report = [&](const ExtractOutcome& outcome) {
      (outcome.Written ? written : failed).push_back(outcome);
    };
    end = ExtractTags(*file, places, folder, request);
  }
  if (end == ExtractEnd::Stopped) throw py::error_already_set();
  const Types& types = TheTypes();
  const MapObjectInfo& objects = file->Contents().Objects;
  py::list writtenList;
  for (const ExtractOutcome& w : written) {
    writtenList.append(Record(types.ManifestLine)
                           .Set("Number", py::int_(w.Number))
                           .Set("Class", Text(objects.Class[w.Number]))
                           .Set("Name", NameOrNone(objects.Name[w.Number]))
                           .Set("Path", Text(w.Path))
                           .Set("Size", py::int_(w.Size))
                           .Make());
  }
  py::list failedList;
  for (const ExtractOutcome& f : failed) {
    failedList.append(Record(types.ExtractOutcome)
                          .Set("Number", py::int_(f.Number))
                          .Set("Kind", py::str(KindName(f.Kind)))
                          .Set("Path", Text(f.Path))
                          .Set("Size", py::int_(f.Size))
                          .Set("Message", Text(f.Message))
                          .Make());
  }
  return types.Extraction(writtenList, failedList);
}

// ----- Pictures and pages: the render library's writers, the tool's bytes.

// A picture's bytes gathered whole: it is small whatever the map.
class GatheredBytes : public BlockSink {
 public:
  void Take(Block block) override { Bytes.append(block.View()); }
  std::string Bytes;
};

// Thrown through the writers when a Python write failed: the error is kept, and raised again
// once the GIL is back.
struct PythonWriteFailed {};

// Each full block of a page handed to a Python callable (a binary file's write) as it is
// made, with the GIL taken for the call only. Made and destroyed with the GIL held.
class PythonWrites : public BlockSink {
 public:
  explicit PythonWrites(py::object write) : write_(std::move(write)) {}

  void Take(Block block) override {
    py::gil_scoped_acquire acquire;
    try {
      write_(py::bytes(block.Bytes.get(), block.Size));
    } catch (py::error_already_set& e) {
      failure_ = std::make_unique<py::error_already_set>(std::move(e));
      throw PythonWriteFailed{};
    }
  }
  // With the GIL held.
  [[noreturn]] void RaiseFailure() { throw std::move(*failure_); }

 private:
  py::object write_;
  std::unique_ptr<py::error_already_set> failure_;
};

// A map argument opened as a MapFile, its bytes (when given) kept for as long as it lives.
struct OpenedMap {
  explicit OpenedMap(MapSource source)
      : Bytes(std::move(source.Bytes)),
        File(Bytes ? MapFile::FromBytes(Bytes->data(), Bytes->size(), source.Path)
                   : MapFile(source.Path)) {}
  std::optional<std::vector<std::uint8_t>> Bytes;
  MapFile File;
};

py::str LayoutSvg(const py::object& source, const py::object& name) {
  MapSource map = SourceOf(source, name);
  GatheredBytes svg;
  {
    py::gil_scoped_release release;
    OpenedMap opened(std::move(map));
    MapLayout layout = ReadLayout(opened.File);
    LayoutAnalysis analysis = Analyse(layout);
    Output out(svg);
    WriteLayoutSvg(out, layout, analysis);
    out.Flush();
  }
  return Text(svg.Bytes);
}

void Report(const py::object& source, const py::object& name, const py::object& write) {
  MapSource map = SourceOf(source, name);
  PythonWrites sink(write);
  try {
    py::gil_scoped_release release;
    OpenedMap opened(std::move(map));
    // As the tool makes the page: the extraction paths on a thread of their own while the
    // rest is checked, on this one when the system gives none.
    std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    auto make = [&opened, threads] { return ExtractPaths(opened.File, threads); };
    std::future<ExtractPaths> making;
    try {
      making = std::async(std::launch::async, make);
    } catch (const std::system_error&) {
      making = std::async(std::launch::deferred, make);
    }
    std::optional<ExtractPaths> paths;
    auto extractPaths = [&]() -> const ExtractPaths& {
      if (!paths) paths.emplace(making.get());
      return *paths;
    };
    MapExamination examination = ExamineMap(opened.File);
    Output out(sink);
    WriteReportPage(out, examination.Layout, examination.Analysis, examination.Report,
                    extractPaths);
    out.Flush();
  } catch (const PythonWriteFailed&) {
    sink.RaiseFailure();
  }
}

}  // namespace

py::list Select(const MapPtr& map, const py::object& classes, const py::object& name,
                const py::object& id) {
  TagFilter filter = FilterOf(classes, name, id);
  py::list tags;
  for (std::size_t i : SelectTags(*map, filter)) tags.append(TagAt(map, i));
  return tags;
}

void BindModel(py::module_& m) {
  m.def("_check", &Check, py::arg("source"), py::arg("path"), py::arg("select"), py::arg("ignore"),
        py::arg("max_per_check"),
        "_check(source, path, select, ignore, max_per_check)\n--\n\nSee quorvel.check.");
  m.def("_layout", &Layout, py::arg("source"), py::arg("path"),
        "_layout(source, path)\n--\n\nSee quorvel.layout.");
  m.def("_layout_svg", &LayoutSvg, py::arg("source"), py::arg("path"),
        "_layout_svg(source, path)\n--\n\nSee quorvel.layout_svg.");
  m.def("_report", &Report, py::arg("source"), py::arg("path"), py::arg("write"),
        "_report(source, path, write)\n--\n\nSee quorvel.report.");
  m.def("_read_data", &ReadData, py::arg("path"), py::arg("tag"),
        "_read_data(path, tag)\n--\n\nSee quorvel.read_data.");
  m.def("_extract", &Extract, py::arg("path"), py::arg("folder"), py::arg("classes"),
        py::arg("name"), py::arg("id"), py::arg("force"),
        "_extract(path, folder, classes, name, id, force)\n--\n\nSee quorvel.extract.");
}

}  // namespace python
}  // namespace Quorvel
