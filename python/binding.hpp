// What the module's source files share: the results' types the Python face hands over at
// import, the helpers that turn Python arguments into the library's, and each file's binder.
#ifndef QUORVEL_PYTHON_BINDING_HPP_
#define QUORVEL_PYTHON_BINDING_HPP_

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quorvel/quorvel.hpp"

namespace Quorvel {
namespace python {

namespace py = pybind11;

using MapPtr = std::shared_ptr<Map>;

// A result's namedtuple, which the Python face makes from the result's description: its
// fields, in the description's order, are filled here by key, so that no order is written twice.
// Asked for by name the first time it is used (with the GIL held, as every use is): the package
// makes a result's type only when something needs it, which keeps its import short.
class RecordType {
 public:
  RecordType() = default;
  // The type `results[name]` gives.
  RecordType(py::object results, std::string name)
      : results_(std::move(results)), name_(std::move(name)) {}

  std::size_t Size() const { return Made().keys_.size(); }
  // The namedtuple itself.
  const py::object& Type() const { return Made().type_; }
  // Where field `key` goes. A key the result has not is this module's own mistake.
  std::size_t Slot(std::string_view key) const {
    const std::vector<std::string>& keys = Made().keys_;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return i;
    }
    throw std::logic_error(name_ + " has no field " + std::string(key));
  }
  // A value of the type from `values`, a tuple holding one value per field in field order:
  // tuple.__new__(type, values), with no call into Python.
  py::object Make(const py::tuple& values) const {
    py::tuple args = py::make_tuple(values);
    PyObject* made =
        PyTuple_Type.tp_new(reinterpret_cast<PyTypeObject*>(Type().ptr()), args.ptr(), nullptr);
    if (made == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(made);
  }
  const std::string& Key(std::size_t slot) const { return Made().keys_[slot]; }

 private:
  const RecordType& Made() const {
    if (!type_) {
      py::object type = results_[py::str(name_)];
      std::vector<std::string> keys;
      for (const py::handle& key : type.attr("_fields")) keys.push_back(key.cast<std::string>());
      if (!type_) {  // another thread may have made it meanwhile: the same type, from results
        keys_ = std::move(keys);
        type_ = std::move(type);
      }
    }
    return *this;
  }

  py::object results_;
  std::string name_;
  mutable py::object type_;
  mutable std::vector<std::string> keys_;
};

// One value of a RecordType, its fields set by key; Make() checks that each one was.
class Record {
 public:
  explicit Record(const RecordType& type)
      : type_(type),
        values_(
            py::reinterpret_steal<py::tuple>(PyTuple_New(static_cast<Py_ssize_t>(type.Size())))) {
    if (!values_) throw py::error_already_set();
  }

  Record& Set(std::string_view key, py::object value) {
    auto at = static_cast<Py_ssize_t>(type_.Slot(key));
    PyObject* old = PyTuple_GET_ITEM(values_.ptr(), at);
    PyTuple_SET_ITEM(values_.ptr(), at, value.release().ptr());
    Py_XDECREF(old);
    return *this;
  }
  py::object Make() const {
    for (std::size_t i = 0; i < type_.Size(); ++i) {
      if (PyTuple_GET_ITEM(values_.ptr(), static_cast<Py_ssize_t>(i)) == nullptr) {
        throw std::logic_error("no value for the field " + type_.Key(i));
      }
    }
    return type_.Make(values_);
  }

 private:
  const RecordType& type_;
  py::tuple values_;
};

// A tag's values, by the keys that name them in the descriptions.
enum class TagField { Number, Identifier, Offset, Size, Class, Name, FileOffset };

inline TagField TagFieldOf(std::string_view key) {
  static const std::pair<std::string_view, TagField> kFields[] = {
      {"Number", TagField::Number},        {"Identifier", TagField::Identifier},
      {"Offset", TagField::Offset},        {"Size", TagField::Size},
      {"Class", TagField::Class},          {"Name", TagField::Name},
      {"FileOffset", TagField::FileOffset}};
  for (const auto& [name, field] : kFields) {
    if (name == key) return field;
  }
  throw std::logic_error("no value of a tag is its " + std::string(key));
}

// Set by the Python face once at import; each RecordType is made when first used.
struct Types {
  py::object ErrorFactory;          // quorvel._make_error(kind, message, path, offset, errno)
  RecordType Tag;                   // quorvel.Tag, and the rest of the results' namedtuples
  std::vector<TagField> TagFields;  // the value of each of a Tag's fields, in order
  RecordType Finding;
  RecordType Layout;
  RecordType Region;
  RecordType Gap;
  RecordType Overlap;
  RecordType Side;
  RecordType ManifestLine;
  RecordType ExtractOutcome;
  py::object Extraction;
  // The members of a tag in to_dict(), in order: dump's, each key with its value.
  std::vector<std::pair<py::object, TagField>> EntryMembers;
};

// Set by the Python face once at import; never destroyed.
Types& TheTypes();

// `self` as the C++ object it wraps. An object made by T.__new__ alone wraps nothing (and a
// pybind11 instance then holds no value): a TypeError instead of a crash.
namespace Python {
template <typename T>
T& Self(const py::handle& self) {
  auto* instance = reinterpret_cast<py::detail::instance*>(self.ptr());
  py::detail::value_and_holder held = instance->get_value_and_holder(
      py::detail::get_type_info(typeid(T)), /*throw_if_missing=*/false);
  if (!held || held.value_ptr() == nullptr) {
    std::string type = Py_TYPE(self.ptr())->tp_name;
    throw py::type_error("quorvel." + type.substr(type.rfind('.') + 1) +
                         " object was never initialised: make one with quorvel.Map(path) or "
                         "quorvel.Map.from_bytes(data)");
  }
  return *static_cast<T*>(held.value_ptr());
}
}  // namespace Python

// The cyclic collector held off while a call makes a great many objects that cannot form a
// cycle (Tags, Regions: tuples of ints and text): each allocation would otherwise set off
// collections that walk everything made so far, several times the cost of the making.
class CollectorPause {
 public:
#if PY_VERSION_HEX >= 0x030A0000
  CollectorPause() : was_(PyGC_Disable() == 1) {}
  ~CollectorPause() {
    if (was_) PyGC_Enable();
  }
#else
  CollectorPause() : gc_(py::module_::import("gc")), was_(gc_.attr("isenabled")().cast<bool>()) {
    gc_.attr("disable")();
  }
  ~CollectorPause() {
    if (was_) gc_.attr("enable")();
  }

 private:
  py::object gc_;

 public:
#endif
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;

 private:
  bool was_;
};

// For a loop that makes a great many Python objects with the GIL held: every 4096 steps the
// signals are asked for, and every 10 ms the GIL is let go for a moment, so that a thread that
// waits for it runs (a timer that sends SIGINT, say). Let go more often, it is taken back
// before the waiting thread wakes (which asks for it only after 5 ms of waiting). What a
// handler raises (KeyboardInterrupt) leaves the loop.
class SignalSteps {
 public:
  void Step() {
    if ((++steps_ & 4095) != 0) return;
    auto now = std::chrono::steady_clock::now();
    if (now >= next_) {
      { py::gil_scoped_release release; }
      next_ = now + std::chrono::milliseconds(10);
    }
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }

 private:
  std::size_t steps_ = 0;
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

// A value that may be null: None for nothing.
py::object IntOrNone(bool present, std::int64_t value);
// A path's bytes as the file system takes them (os.fsencode): str, bytes or os.PathLike.
std::string PathBytes(const py::handle& path);
// Bytes from the file system (a path) as str, as os.fsdecode makes them.
py::str FsText(const std::string& bytes);
// Well-formed UTF-8 as str.
py::str Text(std::string_view utf8);
// Tag `i` of `map` as a quorvel.Tag.
py::object TagAt(const MapPtr& map, std::size_t i);
// A Map read through `stream`, as Map(path) reads one (the bytes of ill-formed names kept).
MapPtr ReadThrough(Stream& stream, const std::string& path);
// The quorvel.Error (or MemoryError) that `thrown`, a Quorvel::Error or std::bad_alloc, is
// raised as, made but not raised.
py::object ErrorObjectOf(std::exception_ptr thrown);

// A result's namedtuple made with its values, with no tuple between: the type's own
// allocation, then each slot set, as tuple.__new__ does for a subclass.
inline py::object NewRecord(const RecordType& type) {
  auto* cls = reinterpret_cast<PyTypeObject*>(type.Type().ptr());
  PyObject* made = cls->tp_alloc(cls, static_cast<Py_ssize_t>(type.Size()));
  if (made == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(made);
}

// Many Tags of one map at once: a class code's text made once per code (a table holds a few
// dozen), the rest from the columns.
class TagMaker {
 public:
  explicit TagMaker(MapPtr map) : map_(std::move(map)) {}

  py::object operator()(std::size_t i) {
    const Types& types = TheTypes();
    const MapObjectInfo& o = map_->Objects;
    py::object tag = NewRecord(types.Tag);
    for (std::size_t slot = 0; slot < types.TagFields.size(); ++slot) {
      PyObject* value = nullptr;
      switch (types.TagFields[slot]) {
        case TagField::Number:
          value = PyLong_FromSize_t(i);
          break;
        case TagField::Identifier:
          value = PyLong_FromLong(o.Identifier[i]);
          break;
        case TagField::Offset:
          value = PyLong_FromLong(o.Offset[i]);
          break;
        case TagField::Size:
          value = PyLong_FromLong(o.Size[i]);
          break;
        case TagField::FileOffset:
          value = PyLong_FromLongLong(MapFormat::FileOffsetOf(o.Offset[i], map_->SecondaryMagic));
          break;
        case TagField::Class:
          value = ClassText(o.Class[i]).release().ptr();
          break;
        case TagField::Name:
          value = o.Name[i].empty() ? py::none().release().ptr() : Text(o.Name[i]).release().ptr();
          break;
      }
      if (value == nullptr) throw py::error_already_set();
      PyTuple_SET_ITEM(tag.ptr(), static_cast<Py_ssize_t>(slot), value);
    }
    // Ints and text only: never part of a cycle, so never the collector's to walk.
    PyObject_GC_UnTrack(tag.ptr());
    return tag;
  }

 private:
  // Keyed by views into the Map's class column, which outlives this maker.
  py::object ClassText(std::string_view code) {
    auto found = classes_.find(code);
    if (found == classes_.end()) found = classes_.emplace(code, Text(code)).first;
    return found->second;
  }

  MapPtr map_;
  std::unordered_map<std::string_view, py::object> classes_;
};

// An open map: a MapFile, and for one read from bytes the Python buffer it reads in place,
// held exported (so unchanged in size) for as long as the MapFile lives. Shared by a
// quorvel.MapFile and each call that uses it, so that closing one while a call reads on
// another thread leaves the call its file. Made and destroyed with the GIL held.
struct OpenMap {
  OpenMap() = default;
  OpenMap(const OpenMap&) = delete;
  OpenMap& operator=(const OpenMap&) = delete;
  ~OpenMap();

  std::optional<MapFile> File;
  Py_buffer View{};
  bool HoldsView = false;
};
using OpenMapPtr = std::shared_ptr<OpenMap>;

// The map a source argument names: a quorvel.MapFile's own open map (ValueError once it is
// closed), or the map at a path (str, bytes or os.PathLike), opened without the GIL. Any
// other bytes-like object is a TypeError that points to MapFile.from_bytes: bytes are paths,
// as they are to os. `what` names the argument in messages.
OpenMapPtr OpenSource(const py::handle& source, const char* what);

// The number of the tag `tag` names, a Tag of `file`'s map or a tag number: TypeError for
// anything else, IndexError for a negative number, TagNumberError past the table,
// MismatchError for a Tag whose values are not those of `file`'s tag of its number.
std::size_t TagNumberOf(const MapFile& file, const py::handle& tag, const char* what);

// Tag `tag`'s data (`tag` a Tag of the map or a tag number) read from `map` with the GIL
// released, straight into the bytes returned: one copy at most. `what` names the argument.
py::bytes TagData(const OpenMapPtr& map, const py::handle& tag, const char* what);

// The tags of `map` that the tool's --class, --name and --id select, as Map.select gives them:
// Tags, their numbers (`as_numbers`), or a numpy mask over the table (`mask`).
py::object Select(const MapPtr& map, const py::object& classes, const py::object& name,
                  const py::object& id, const py::object& asNumbers, const py::object& mask);

// The binders of each source file, called once from the module's.
void BindModel(py::module_& m);
void BindMapFile(py::module_& m);
void BindDiff(py::module_& m);

}  // namespace python
}  // namespace Quorvel

#endif  // QUORVEL_PYTHON_BINDING_HPP_
