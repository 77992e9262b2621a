// The model beyond the table: checks, layout, filter, tag data and extraction, and the
// pictures and pages the render library draws, each over a map named by a path.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "python/arguments.hpp"
#include "python/binding.hpp"
#include "quorvel/quorvel.hpp"
#include "quorvel/render/layout_svg.hpp"
#include "quorvel/render/output.hpp"
#include "quorvel/render/report_page.hpp"

namespace Quorvel {
namespace python {

namespace {

// Thrown from the library's long loops when a signal's handler raised: the Python error is
// set, and raised once the GIL is back.
struct Interrupted {};

// Answers Ctrl-C while the library works without the GIL: its long loops call back (see
// Interruption), and every 20 ms at most the GIL is taken to run Python's signal handlers.
// What a handler raises (KeyboardInterrupt) leaves the call. Made with the GIL held, on the
// thread that calls the library.
class SignalCheck {
 public:
  SignalCheck() = default;

  // `call`'s result, or the handler's exception; with the GIL released around it.
  template <typename Call>
  auto Run(Call call) -> decltype(call()) {
    try {
      Interruption interruption([this] { Poll(); });
      return call();
    } catch (const Interrupted&) {
      py::gil_scoped_acquire acquire;
      throw py::error_already_set();
    }
  }

 private:
  void Poll() {
    auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    next_ = now + std::chrono::milliseconds(20);
    py::gil_scoped_acquire acquire;
    if (PyErr_CheckSignals() != 0) throw Interrupted{};
  }

  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

// numpy, or an ImportError that says what needs it.
py::object NumpyFor(const char* what) {
  try {
    return py::module_::import("numpy");
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ImportError)) throw;
    throw py::import_error(std::string(what) + " needs numpy: pip install numpy");
  }
}

// A path as the tool's JSON writes it: bytes that are not UTF-8 as U+FFFD.
py::str JsonPath(const std::string& path) { return Text(WellFormedText(path)); }

py::object NameOrNone(std::string_view name) {
  return name.empty() ? py::object(py::none()) : py::object(Text(name));
}

// An argument that must be a str, or a TypeError that names it.
std::string StrArgument(const py::handle& value, const char* what) {
  if (!PyUnicode_Check(value.ptr())) {
    throw py::type_error(std::string(what) + " must be a str, not " +
                         Py_TYPE(value.ptr())->tp_name);
  }
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (utf8 == nullptr) {
    // A lone surrogate (from os.fsdecode of bytes that are not UTF-8, say) has no UTF-8.
    PyErr_Clear();
    throw py::value_error(std::string(what) + " is not well-formed text: " +
                          py::repr(value).cast<std::string>() + " holds a lone surrogate");
  }
  return std::string(utf8, static_cast<std::size_t>(size));
}

// An argument that is one str or an iterable of str (not bytes, which iterate as ints).
std::vector<std::string> StrsArgument(const py::handle& value, const char* what, const char* each) {
  std::vector<std::string> strings;
  if (value.is_none()) return strings;
  if (PyUnicode_Check(value.ptr())) {
    strings.push_back(StrArgument(value, what));
    return strings;
  }
  if (PyBytes_Check(value.ptr()) || PyByteArray_Check(value.ptr()) ||
      !py::isinstance<py::iterable>(value)) {
    throw py::type_error(std::string(what) + " must be a str or an iterable of str, not " +
                         Py_TYPE(value.ptr())->tp_name);
  }
  for (const py::handle& item : value) strings.push_back(StrArgument(item, each));
  return strings;
}

// An argument that must be an int, or a TypeError that names it.
py::int_ IntArgument(const py::handle& value, const char* what) {
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
    throw py::type_error(std::string(what) + " must be an int, not " +
                         Py_TYPE(value.ptr())->tp_name);
  }
  return py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
}

// Check names, one by one or separated by commas, as the tool's --select takes them.
std::vector<std::string> CheckNamesOf(const py::object& names, const char* what) {
  std::vector<std::string> checks;
  for (const std::string& given :
       StrsArgument(names, what, (std::string("a check's name in ") + what).c_str())) {
    for (std::size_t start = 0;;) {
      std::size_t comma = given.find(',', start);
      checks.push_back(given.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return checks;
}

// max_per_check: an int of 0 or more (0: no cap), not a bool.
std::size_t MaxPerCheck(const py::handle& value) {
  if (PyBool_Check(value.ptr()) || !PyLong_Check(value.ptr())) {
    throw py::type_error("max_per_check must be an int, not " +
                         std::string(Py_TYPE(value.ptr())->tp_name));
  }
  long long cap = PyLong_AsLongLong(value.ptr());
  if ((cap == -1 && PyErr_Occurred()) || cap < 0) {
    PyErr_Clear();
    throw py::value_error("max_per_check must be 0 (no cap) or more, not " +
                          py::str(value).cast<std::string>());
  }
  return static_cast<std::size_t>(cap);
}

py::object FindingOf(const py::str& path, std::string_view check, const char* severity,
                     py::object offset, std::string_view message, py::list tags,
                     std::size_t omitted) {
  return Record(TheTypes().Finding)
      .Set("FilePath", path)
      .Set("Check", py::str(std::string(check)))
      .Set("Severity", py::str(severity))
      .Set("Offset", std::move(offset))
      .Set("Message", Text(message))
      .Set("Tags", std::move(tags))
      .Set("Omitted", py::int_(omitted))
      .Make();
}

// The findings of `quorvel check` for one map. With `unreadable`, a map that cannot be read
// is its one `unreadable` finding, as the tool lists it, rather than its error.
// The options check() is given, or the ValueError, with the library's words (which list the
// names), for a misspelt name.
CheckOptions CheckOptionsOf(const py::object& select, const py::object& ignore,
                            const py::object& maxPerCheck) {
  CheckOptions options{CheckNamesOf(select, "select"), CheckNamesOf(ignore, "ignore"),
                       MaxPerCheck(maxPerCheck)};
  try {
    ValidateCheckOptions(options);
  } catch (const ArgumentError& e) {
    throw py::value_error(e.what());
  }
  return options;
}

py::list Check(const py::object& source, const py::object& select, const py::object& ignore,
               const py::object& maxPerCheck, bool unreadable) {
  CheckOptions options = CheckOptionsOf(select, ignore, maxPerCheck);
  OpenMapPtr map;
  CheckReport report;
  std::string path;
  try {
    map = OpenSource(source, "source");
    path = map->File->Path();
    SignalCheck signals;
    py::gil_scoped_release release;
    report = signals.Run([&] { return CheckMap(*map->File, options); });
  } catch (const Error& e) {
    if (!unreadable || dynamic_cast<const ArgumentError*>(&e) != nullptr) throw;
    if (path.empty()) path = map ? map->File->Path() : PathBytes(source);
    py::list result;
    result.append(FindingOf(JsonPath(path), "unreadable", "error",
                            e.Offset() ? py::object(py::int_(*e.Offset())) : py::none(),
                            WellFormedText(e.what()), py::list(), 0));
    return result;
  }
  py::str shownPath = JsonPath(path);
  py::list result;
  // Uncapped, a damaged map has millions: Ctrl-C is answered while they are made too.
  CollectorPause paused;
  SignalSteps signals;
  for (const Finding& f : report.Findings) {
    signals.Step();
    py::list tags;
    for (std::size_t tag : f.Tags) tags.append(tag);
    result.append(FindingOf(shownPath, f.Check, SeverityName(f.Level), py::int_(f.Offset),
                            f.Message, std::move(tags), f.Omitted));
  }
  return result;
}

// A layout's regions, a sequence of Region records made only when asked for: a million
// tags' layout is ready as soon as it is analysed. Holds the regions and a copy of the names,
// not the file.
struct RegionList {
  std::shared_ptr<const std::vector<Region>> Regions;
  std::shared_ptr<const StringColumn> Names;

  std::size_t Size() const { return Regions->size(); }

  // Region `i` as a Region record: its kind's text made once, its slots set straight.
  py::object At(std::size_t i) const {
    static py::object* kinds = [] {
      auto* made = new py::object[static_cast<int>(RegionKind::Tag) + 1];  // never freed
      for (RegionKind k : {RegionKind::Header, RegionKind::IndexHeader, RegionKind::TagTable,
                           RegionKind::Names, RegionKind::Meta, RegionKind::Tag}) {
        made[static_cast<int>(k)] = py::str(KindName(k));
      }
      return made;
    }();
    const RecordType& type = TheTypes().Region;
    if (type.Size() != 5) throw std::logic_error("a Region is made of five values here");
    const Region& r = (*Regions)[i];
    bool tag = r.Kind == RegionKind::Tag;
    std::string_view name = tag ? (*Names)[r.Number] : std::string_view();
    py::object values[5];
    values[type.Slot("Kind")] = kinds[static_cast<int>(r.Kind)];
    values[type.Slot("Start")] = py::int_(r.Start);
    values[type.Slot("Length")] = py::int_(r.Length);
    values[type.Slot("Number")] = tag ? py::object(py::int_(r.Number)) : py::object(py::none());
    values[type.Slot("Name")] = name.empty() ? py::object(py::none()) : py::object(Text(name));
    py::object made = NewRecord(type);
    for (Py_ssize_t slot = 0; slot < 5; ++slot) {
      PyTuple_SET_ITEM(made.ptr(), slot, values[slot].release().ptr());
    }
    // Ints and text only: never part of a cycle.
    PyObject_GC_UnTrack(made.ptr());
    return made;
  }

  bool operator==(const RegionList& other) const {
    if (Size() != other.Size()) return false;
    for (std::size_t i = 0; i < Size(); ++i) {
      const Region& a = (*Regions)[i];
      const Region& b = (*other.Regions)[i];
      if (a.Kind != b.Kind || a.Number != b.Number || a.Start != b.Start || a.Length != b.Length ||
          (a.Kind == RegionKind::Tag && (*Names)[a.Number] != (*other.Names)[b.Number])) {
        return false;
      }
    }
    return true;
  }

  py::list Slice(std::size_t start, std::size_t step, std::size_t count) const {
    py::list list(count);
    CollectorPause pause;
    SignalSteps signals;
    for (std::size_t k = 0; k < count; ++k) {
      signals.Step();
      PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(k), At(start + k * step).release().ptr());
    }
    return list;
  }
};

struct RegionIterator {
  RegionList List;
  std::size_t Next = 0;
};

py::object Layout(const py::object& source) {
  OpenMapPtr map = OpenSource(source, "source");
  std::optional<MapLayout> read;
  LayoutAnalysis analysis;
  {
    SignalCheck signals;
    py::gil_scoped_release release;
    signals.Run([&] {
      read.emplace(ReadLayout(*map->File));
      analysis = Analyse(*read);
    });
  }
  const MapLayout& layout = *read;
  const Types& types = TheTypes();
  // A million tags make a million Regions: made when asked for, from the regions and the
  // names, which the list keeps (not the open file).
  RegionList regions{std::make_shared<const std::vector<Region>>(std::move(analysis.Regions)),
                     std::make_shared<const StringColumn>(layout.Contents.Objects.Name)};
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
      .Set("Regions", py::cast(std::move(regions)))
      .Set("Gaps", gaps)
      .Set("Overlaps", overlaps)
      .Set("OverlapsOmitted", py::int_(analysis.OmittedTagOverlaps))
      .Make();
}

// The filter the tool's --class, --name and --id make (the library pads class codes), an
// identifier as an int or as the tool's decimal or 0x text. What the library refuses is a
// ValueError with its message.
// An identifier as an int (any 32 bits: 0xE08F0001 names the same tag as -527499263, as the
// tool's 0x hex does) or as the tool's decimal or 0x text.
std::int32_t IdentifierOf(const py::handle& id) {
  if (PyUnicode_Check(id.ptr())) {
    std::string text = StrArgument(id, "id");
    std::optional<std::int32_t> parsed = ParseIdentifier(text);
    if (!parsed) throw py::value_error("id: not a 32-bit decimal or 0x hex number: " + text);
    return *parsed;
  }
  py::int_ given = IntArgument(id, "id");
  long long value = PyLong_AsLongLong(given.ptr());
  if ((value == -1 && PyErr_Occurred()) || value < INT32_MIN || value > UINT32_MAX) {
    PyErr_Clear();
    throw py::value_error("id: not a 32-bit value: " + py::str(given).cast<std::string>());
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// What the tool's --class, --name and --id select (the library pads class codes), and any
// of several identifiers. What the library refuses is a ValueError with its message, after
// the parameter's name.
struct Selection {
  TagFilter Filter;
  std::vector<std::int32_t> Identifiers;  // sorted; only when more than one is asked for

  std::vector<std::size_t> Of(const Map& map) const {
    std::vector<std::size_t> tags = SelectTags(map, Filter);
    if (Identifiers.empty()) return tags;
    const std::vector<std::int32_t>& ids = map.Objects.Identifier;
    tags.erase(std::remove_if(tags.begin(), tags.end(),
                              [&](std::size_t i) {
                                return !std::binary_search(Identifiers.begin(), Identifiers.end(),
                                                           ids[i]);
                              }),
               tags.end());
    return tags;
  }
  bool Takes(const Map& map, std::size_t tag) const {
    return Filter.Matches(map, tag) &&
           (Identifiers.empty() || std::binary_search(Identifiers.begin(), Identifiers.end(),
                                                      map.Objects.Identifier[tag]));
  }
};

Selection FilterOf(const py::object& classes, const py::object& name, const py::object& id) {
  Selection selection;
  TagFilter& filter = selection.Filter;
  filter.Classes = StrsArgument(classes, "classes", "a class code in classes");
  if (!name.is_none()) filter.NameGlob = StrArgument(name, "name");
  auto validate = [](const TagFilter& part, const char* what) {
    try {
      part.Validate();
    } catch (const ArgumentError& e) {
      throw py::value_error(std::string(what) + ": " + e.what());
    }
  };
  validate(TagFilter{filter.Classes, std::nullopt, std::nullopt}, "classes");
  validate(TagFilter{{}, filter.NameGlob, std::nullopt}, "name");
  if (!id.is_none()) {
    if (PyUnicode_Check(id.ptr()) || PyIndex_Check(id.ptr()) || PyBool_Check(id.ptr())) {
      filter.Identifier = IdentifierOf(id);
    } else if (py::isinstance<py::iterable>(id) && !PyBytes_Check(id.ptr())) {
      for (const py::handle& each : id) selection.Identifiers.push_back(IdentifierOf(each));
      std::sort(selection.Identifiers.begin(), selection.Identifiers.end());
      if (selection.Identifiers.size() == 1) {
        filter.Identifier = selection.Identifiers[0];
        selection.Identifiers.clear();
      } else if (selection.Identifiers.empty()) {
        throw py::value_error("id: an empty iterable selects nothing; None selects any");
      }
    } else {
      throw py::type_error(std::string("id must be an int, a str, or an iterable of them, not ") +
                           Py_TYPE(id.ptr())->tp_name);
    }
  }
  return selection;
}

py::bytes ReadData(const py::object& source, const py::object& tag) {
  return TagData(OpenSource(source, "path"), tag, "tag");
}

// Makes calls into Python from a run that holds no GIL (the library's hooks), each a while
// after the last: taking the GIL for every tag of a big map would cost more than the copying.
class Every {
 public:
  // Due at once when `atOnce`, else `period` after it is made.
  Every(std::chrono::milliseconds period, bool atOnce)
      : period_(period),
        last_(std::chrono::steady_clock::now() - (atOnce ? period : period.zero())) {}
  // Whether `period` has passed since the last time this said so.
  bool Due() {
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < period_) return false;
    last_ = now;
    return true;
  }

 private:
  std::chrono::milliseconds period_;
  std::chrono::steady_clock::time_point last_;
};

// The numbers of `tags` (Tags of `file`'s map or tag numbers) that `filter` also takes, in
// the order given.
std::vector<std::size_t> ChosenTags(const MapFile& file, const py::handle& tags,
                                    const Selection& filter) {
  if (PyUnicode_Check(tags.ptr()) || PyBytes_Check(tags.ptr()) ||
      !py::isinstance<py::iterable>(tags)) {
    throw py::type_error("tags must be an iterable of Tags or tag numbers, or None, not " +
                         std::string(Py_TYPE(tags.ptr())->tp_name));
  }
  std::vector<std::size_t> numbers;
  for (const py::handle& tag : tags) {
    std::size_t n = TagNumberOf(file, tag, "a tag of tags");
    if (filter.Takes(file.Contents(), n)) numbers.push_back(n);
  }
  return numbers;
}

// The Extraction of `file`'s outcomes; with no file, none.
py::object ExtractionOf(const MapFile* file, const std::vector<ExtractOutcome>& written,
                        const std::vector<ExtractOutcome>& failed) {
  const Types& types = TheTypes();
  if (file == nullptr && !(written.empty() && failed.empty())) {
    throw std::logic_error("outcomes with no map");
  }
  const MapObjectInfo* objects = file != nullptr ? &file->Contents().Objects : nullptr;
  py::list writtenList;
  for (const ExtractOutcome& w : written) {
    writtenList.append(Record(types.ManifestLine)
                           .Set("Number", py::int_(w.Number))
                           .Set("Class", Text(objects->Class[w.Number]))
                           .Set("Name", NameOrNone(objects->Name[w.Number]))
                           .Set("Path", FsText(w.Path))
                           .Set("Size", py::int_(w.Size))
                           .Make());
  }
  py::list failedList;
  // A message names the folder, whose bytes are the caller's: as os.fsdecode gives them back.
  for (const ExtractOutcome& f : failed) {
    failedList.append(Record(types.ExtractOutcome)
                          .Set("Number", py::int_(f.Number))
                          .Set("Kind", py::str(KindName(f.Kind)))
                          .Set("Path", FsText(f.Path))
                          .Set("Size", py::int_(f.Size))
                          .Set("Message", FsText(f.Message))
                          .Make());
  }
  // tuple.__new__, not the namedtuple's own (Python) one: no handler of a signal runs here,
  // so what was written is never lost to a KeyboardInterrupt on its way.
  py::tuple args = py::make_tuple(py::make_tuple(writtenList, failedList));
  PyObject* made = PyTuple_Type.tp_new(reinterpret_cast<PyTypeObject*>(types.Extraction.ptr()),
                                       args.ptr(), nullptr);
  if (made == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(made);
}

py::object Extract(const py::object& source, const py::object& folderPath,
                   const py::object& classes, const py::object& name, const py::object& id,
                   const py::object& tags, const py::object& force, const py::object& progress) {
  if (!PyBool_Check(force.ptr())) {
    throw py::type_error("force must be a bool, not " + std::string(Py_TYPE(force.ptr())->tp_name));
  }
  if (!progress.is_none() && PyCallable_Check(progress.ptr()) == 0) {
    throw py::type_error("progress must be a callable or None, not " +
                         std::string(Py_TYPE(progress.ptr())->tp_name));
  }
  std::vector<ExtractOutcome> written;
  std::vector<ExtractOutcome> failed;
  OpenMapPtr map;
  bool running = false;
  try {
    std::string folderBytes = PathArgument(folderPath, "folder");
    Selection filter = FilterOf(classes, name, id);
    map = OpenSource(source, "path");
    const MapFile& file = *map->File;
    ExtractRequest request;
    request.Tags = tags.is_none() ? filter.Of(file.Contents()) : ChosenTags(file, tags, filter);
    request.Force = force.ptr() == Py_True;
    std::size_t done = 0;
    std::int64_t bytes = 0;
    std::size_t total = request.Tags.size();
    Every signals(std::chrono::milliseconds(20), true);
    Every told(std::chrono::milliseconds(100), false);
    // Ctrl-C: Python's handler runs when asked for, with the GIL, every 20 ms at most.
    request.StopRequested = [&signals] {
      if (!signals.Due()) return false;
      py::gil_scoped_acquire acquire;
      return PyErr_CheckSignals() != 0;
    };
    request.Report = [&](const ExtractOutcome& outcome) {
      (outcome.Written ? written : failed).push_back(outcome);
      if (outcome.Kind == ExtractOutcomeKind::Stopped) return;
      ++done;
      if (outcome.Written) bytes += outcome.Size;
      if (!progress.is_none() && (done == total || told.Due())) {
        py::gil_scoped_acquire acquire;
        progress(done, total, bytes);
      }
    };
    running = true;
    ExtractEnd end;
    {
      // Ctrl-C while the paths are made: the library's loops ask (see SignalCheck).
      SignalCheck answering;
      py::gil_scoped_release release;
      // As many threads as the machine has, up to 8, for a big map: as the module always did.
      std::optional<ExtractPaths> places;
      answering.Run([&] {
        places.emplace(file, std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8));
      });
      OutputFolder folder(folderBytes);
      end = ExtractTags(file, *places, folder, request);
    }
    // Stopped: KeyboardInterrupt, or what the signal's handler raised, is set.
    if (end == ExtractEnd::Stopped) throw py::error_already_set();
    return ExtractionOf(&file, written, failed);
  } catch (py::error_already_set& e) {
    // What was written goes with what stopped the run: Ctrl-C (even before the run began,
    // with nothing written) or what `progress` raised.
    if (running || e.matches(PyExc_KeyboardInterrupt)) {
      e.value().attr("extraction") = ExtractionOf(map ? &*map->File : nullptr, written, failed);
    }
    throw;
  }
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

py::str LayoutSvg(const py::object& source) {
  OpenMapPtr opened = OpenSource(source, "source");
  GatheredBytes svg;
  {
    py::gil_scoped_release release;
    MapLayout layout = ReadLayout(*opened->File);
    LayoutAnalysis analysis = Analyse(layout);
    Output out(svg);
    WriteLayoutSvg(out, layout, analysis);
    out.Flush();
  }
  return Text(svg.Bytes);
}

// None once the page is written; for a map whose table cannot be read, the page the tool
// writes of it (the error, what could be read before it), and then the error, made but not
// raised: the caller keeps the page and raises it.
py::object Report(const py::object& source, const py::object& write) {
  PythonWrites sink(write);
  std::exception_ptr unreadable;
  std::string path;
  OpenMapPtr opened;
  try {
    opened = OpenSource(source, "source");
  } catch (const OpenError&) {
    throw;  // no map to tell of, as with the tool
  } catch (const Error&) {
    unreadable = std::current_exception();
    path = PathBytes(source);
  }
  try {
    if (!unreadable) {
      py::gil_scoped_release release;
      // As the tool makes the page: the extraction paths on a thread of their own while the
      // rest is checked, on this one when the system gives none. One thread: each more holds
      // its own part of the folders meanwhile, for little time saved.
      auto make = [&opened] { return ExtractPaths(*opened->File, 1); };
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
      std::optional<MapExamination> examination;
      try {
        examination.emplace(ExamineMap(*opened->File));
      } catch (const Error&) {  // the file changed or failed under the checks
        unreadable = std::current_exception();
        path = opened->File->Path();
      }
      if (!unreadable) {
        Output out(sink);
        WriteReportPage(out, examination->Layout, examination->Analysis, examination->Report,
                        extractPaths);
        out.Flush();
      }
    }
    if (!unreadable) return py::none();
    try {
      std::rethrow_exception(unreadable);
    } catch (const Error& e) {
      py::gil_scoped_release release;
      Output out(sink);
      WriteUnreadableReportPage(out, path, e);
      out.Flush();
    }
  } catch (const PythonWriteFailed&) {
    sink.RaiseFailure();
  }
  return ErrorObjectOf(unreadable);
}

}  // namespace

py::object Select(const MapPtr& map, const py::object& classes, const py::object& name,
                  const py::object& id, const py::object& asNumbers, const py::object& mask) {
  for (const auto& [flag, what] : {std::pair{&asNumbers, "as_numbers"}, {&mask, "mask"}}) {
    if (!PyBool_Check(flag->ptr())) {
      throw py::type_error(std::string(what) + " must be a bool, not " +
                           Py_TYPE(flag->ptr())->tp_name);
    }
  }
  if (asNumbers.ptr() == Py_True && mask.ptr() == Py_True) {
    throw py::value_error("as_numbers and mask: ask for one of them");
  }
  Selection filter = FilterOf(classes, name, id);
  py::object numpy;
  if (mask.ptr() == Py_True) numpy = NumpyFor("select(mask=True)");
  std::vector<std::size_t> selected;
  {
    SignalCheck signals;
    py::gil_scoped_release release;
    selected = signals.Run([&] { return filter.Of(*map); });
  }
  if (mask.ptr() == Py_True) {
    py::object array = numpy.attr("zeros")(map->Objects.Size.size(), numpy.attr("bool_"));
    py::buffer_info view = py::reinterpret_borrow<py::buffer>(array).request(true);
    auto* flags = static_cast<bool*>(view.ptr);
    for (std::size_t i : selected) flags[i] = true;
    return array;
  }
  py::list result(selected.size());
  CollectorPause pause;
  TagMaker tag(map);
  SignalSteps signals;
  for (std::size_t k = 0; k < selected.size(); ++k) {
    signals.Step();
    py::object item = asNumbers.ptr() == Py_True ? py::int_(selected[k]) : tag(selected[k]);
    PyList_SET_ITEM(result.ptr(), static_cast<Py_ssize_t>(k), item.release().ptr());
  }
  return result;
}

void BindModel(py::module_& m) {
  py::class_<RegionIterator>(m, "RegionIterator", "The Regions of a layout, one at a time.")
      .def(
          "__iter__", [](py::object self) { return self; }, "__iter__(self, /)\n--\n\nItself.")
      .def(
          "__next__",
          [](const py::object& self) {
            RegionIterator& it = Python::Self<RegionIterator>(self);
            if (it.Next >= it.List.Size()) throw py::stop_iteration();
            return it.List.At(it.Next++);
          },
          "__next__(self, /)\n--\n\nThe next Region.");
  py::class_<RegionList>(m, "RegionList",
                         "A layout's regions, by offset: a read-only sequence of Region records, "
                         "each made when it is asked for. Equal to another RegionList, or to a "
                         "list, holding the same Regions.")
      .def(
          "__len__", [](const py::object& self) { return Python::Self<RegionList>(self).Size(); },
          "__len__(self, /)\n--\n\nThe number of regions.")
      .def(
          "__getitem__",
          [](const py::object& self, const py::object& index) -> py::object {
            const RegionList& list = Python::Self<RegionList>(self);
            if (PySlice_Check(index.ptr())) {
              std::size_t start, stop, step, count;
              if (!index.cast<py::slice>().compute(list.Size(), &start, &stop, &step, &count)) {
                throw py::error_already_set();
              }
              return list.Slice(start, step, count);
            }
            Py_ssize_t at = PyNumber_AsSsize_t(index.ptr(), PyExc_IndexError);
            if (at == -1 && PyErr_Occurred()) throw py::error_already_set();
            auto length = static_cast<Py_ssize_t>(list.Size());
            if (at < 0) at += length;
            if (at < 0 || at >= length) {
              throw py::index_error("RegionList index out of range (" +
                                    std::to_string(list.Size()) + " regions)");
            }
            return list.At(static_cast<std::size_t>(at));
          },
          "__getitem__(self, index, /)\n--\n\nRegion `index` (negative from the end), or the "
          "list of the Regions a slice takes.")
      .def(
          "__iter__",
          [](const py::object& self) { return RegionIterator{Python::Self<RegionList>(self)}; },
          "__iter__(self, /)\n--\n\nThe Regions in order.")
      .def(
          "tolist",
          [](const py::object& self) {
            const RegionList& list = Python::Self<RegionList>(self);
            return list.Slice(0, 1, list.Size());
          },
          "tolist(self, /)\n--\n\nEvery Region, as a list.")
      .def(
          "__eq__",
          [](const py::object& self, const py::object& other) -> py::object {
            const RegionList& list = Python::Self<RegionList>(self);
            if (py::isinstance<RegionList>(other)) {
              return py::bool_(list == Python::Self<RegionList>(other));
            }
            if (!PyList_Check(other.ptr()) && !PyTuple_Check(other.ptr())) {
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            }
            if (static_cast<std::size_t>(py::len(other)) != list.Size()) return py::bool_(false);
            for (std::size_t i = 0; i < list.Size(); ++i) {
              if (!list.At(i).equal(other[py::int_(i)])) return py::bool_(false);
            }
            return py::bool_(true);
          },
          "__eq__(self, other, /)\n--\n\nWhether `other` holds the same Regions.")
      .def(
          "__contains__",
          [](const py::object& self, const py::object& value) {
            const RegionList& list = Python::Self<RegionList>(self);
            for (std::size_t i = 0; i < list.Size(); ++i) {
              if (list.At(i).equal(value)) return true;
            }
            return false;
          },
          "__contains__(self, value, /)\n--\n\nWhether a Region equal to `value` is there.")
      .def(
          "count",
          [](const py::object& self, const py::object& value) {
            const RegionList& list = Python::Self<RegionList>(self);
            std::size_t count = 0;
            for (std::size_t i = 0; i < list.Size(); ++i) count += list.At(i).equal(value) ? 1 : 0;
            return count;
          },
          "count(self, value, /)\n--\n\nHow many Regions equal `value`.")
      .def(
          "index",
          [](const py::object& self, const py::object& value) {
            const RegionList& list = Python::Self<RegionList>(self);
            for (std::size_t i = 0; i < list.Size(); ++i) {
              if (list.At(i).equal(value)) return i;
            }
            throw py::value_error(py::repr(value).cast<std::string>() + " is not in the regions");
          },
          "index(self, value, /)\n--\n\nThe first place of a Region equal to `value`; "
          "ValueError when none is.")
      .def(
          "__reversed__",
          [](const py::object& self) {
            const RegionList& list = Python::Self<RegionList>(self);
            py::list all = list.Slice(0, 1, list.Size());
            all.attr("reverse")();
            return py::iter(all);
          },
          "__reversed__(self, /)\n--\n\nThe Regions from the last to the first.")
      .def(
          "__repr__",
          [](const py::object& self) {
            return "<quorvel.RegionList of " +
                   std::to_string(Python::Self<RegionList>(self).Size()) + " regions>";
          },
          "__repr__(self, /)\n--\n\nThe number of regions.")
      .def(
          "__reduce__",
          [](const py::object& self) {
            const RegionList& list = Python::Self<RegionList>(self);
            return py::make_tuple(py::module_::import("builtins").attr("list"),
                                  py::make_tuple(list.Slice(0, 1, list.Size())));
          },
          "__reduce__(self, /)\n--\n\nA list of the Regions, for pickle.")
      .attr("__hash__") = py::none();
  // A Sequence to isinstance(), as a list is.
  py::module_::import("collections.abc").attr("Sequence").attr("register")(m.attr("RegionList"));
  m.attr("RegionList").attr("__module__") = "quorvel";
  m.def("_check", &Check, py::arg("source"), py::arg("select"), py::arg("ignore"),
        py::arg("max_per_check"), py::arg("unreadable"),
        "_check(source, select, ignore, max_per_check, unreadable)\n--\n\nSee quorvel.check.");
  m.def(
      "_check_options",
      [](const py::object& select, const py::object& ignore, const py::object& maxPerCheck) {
        CheckOptionsOf(select, ignore, maxPerCheck);
      },
      py::arg("select"), py::arg("ignore"), py::arg("max_per_check"),
      "_check_options(select, ignore, max_per_check)\n--\n\nRaises for check()'s wrong "
      "arguments.");
  m.def(
      "_checks",
      [] {
        py::list checks;
        for (std::string_view name : CheckNames()) {
          checks.append(py::make_tuple(py::str(std::string(name)), SeverityName(SeverityOf(name))));
        }
        return checks;
      },
      "_checks()\n--\n\nEach check's name and severity.");
  m.def("_layout", &Layout, py::arg("source"), "_layout(source)\n--\n\nSee quorvel.layout.");
  m.def("_layout_svg", &LayoutSvg, py::arg("source"),
        "_layout_svg(source)\n--\n\nSee quorvel.layout_svg.");
  m.def("_report", &Report, py::arg("source"), py::arg("write"),
        "_report(source, write)\n--\n\nSee quorvel.report.");
  m.def("_read_data", &ReadData, py::arg("path"), py::arg("tag"),
        "_read_data(path, tag)\n--\n\nSee quorvel.read_data.");
  m.def("_extract", &Extract, py::arg("path"), py::arg("folder"), py::arg("classes"),
        py::arg("name"), py::arg("id"), py::arg("tags"), py::arg("force"), py::arg("progress"),
        "_extract(path, folder, classes, name, id, tags, force, progress)\n--\n\nSee "
        "quorvel.extract.");
}

}  // namespace python
}  // namespace Quorvel
