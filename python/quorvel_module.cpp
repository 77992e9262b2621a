// The compiled layer of the Python module: the C++ records one to one, with the library's field
// names. Columns stay C++ arrays until asked for; each int column exports its memory through the
// buffer protocol. The pure-Python face (python/quorvel/__init__.py) adds the Tag tuple, the
// error classes and read_many, and hands the first two to this layer through _set_types().
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "python/arguments.hpp"
#include "python/binding.hpp"
#include "quorvel/quorvel.hpp"
#include "quorvel/render/layout_svg.hpp"
#include "quorvel/render/output.hpp"
#include "quorvel/render/report_page.hpp"

namespace py = pybind11;

namespace Quorvel {
namespace python {

using MapPtr = std::shared_ptr<Map>;

// Every Map the module makes is a ReadMap: the Map, and the bytes of each name that is not
// well-formed UTF-8, whose text holds U+FFFD in their place (two such names can differ in
// their bytes and read the same).
struct ReadMap : Map {
  using Map::Map;
  std::unordered_map<std::size_t, std::string> IllFormedNames;
};

const ReadMap& Read(const Map& map) { return static_cast<const ReadMap&>(map); }

// A Map whose memory goes back as it came, but for one still alive when the interpreter
// exits: the process ends, and freeing a million tags' strings one by one first (tens of
// milliseconds) would only delay that.
struct MapDeleter {
  void operator()(Map* map) const {
#if PY_VERSION_HEX >= 0x030D0000
    if (Py_IsFinalizing()) return;
#else
    if (_Py_IsFinalizing()) return;
#endif
    auto* read = static_cast<ReadMap*>(map);
    // A big table takes milliseconds to give back to the system, page by page: a thread of
    // its own does it, and the caller's `del` returns at once. It touches nothing of Python.
    constexpr std::size_t kFreedAside = 100000;
    if (read->Objects.Name.size() >= kFreedAside) {
      try {
        std::thread([read] { delete read; }).detach();
        return;
      } catch (const std::system_error&) {  // no thread to be had: freed here
      }
    }
    delete read;
  }
};

bool HoldsReplacement(std::string_view name) {
  for (std::size_t at = name.find('\xef'); at != std::string_view::npos;
       at = name.find('\xef', at + 1)) {
    if (name.compare(at, 3, "\xef\xbf\xbd") == 0) return true;
  }
  return false;
}

// Reads a map through `stream`, keeping the bytes of its ill-formed names. Only a map that has
// a name whose text holds U+FFFD is read a second time, recording where each name lies, and
// only those names' bytes are then read again.
MapPtr ReadThrough(Stream& stream, const std::string& path) {
  BinaryReader br(stream);
  std::unique_ptr<ReadMap> map(new ReadMap(path, br));
  const StringColumn& names = map->Objects.Name;
  // One pass over the names' bytes, not a search a name.
  if (HoldsReplacement(names.Chars())) {
    TableTrace trace;
    Map again(path, br, trace);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!HoldsReplacement(names[i])) continue;
      std::int64_t end = (i + 1 < names.size() ? trace.NameOffsets[i + 1] : trace.NamesEnd) - 1;
      std::string raw(static_cast<std::size_t>(end - trace.NameOffsets[i]), '\0');
      stream.ReadAt(trace.NameOffsets[i], reinterpret_cast<std::uint8_t*>(raw.data()), raw.size());
      if (raw != names[i]) map->IllFormedNames.emplace(i, std::move(raw));
    }
  }
  return MapPtr(map.release(), MapDeleter{});
}

Types& TheTypes() {
  static Types* types = new Types();  // never destroyed: it outlives the interpreter's teardown
  return *types;
}

// A value that may be null: None for nothing.
py::object IntOrNone(bool present, std::int64_t value) {
  return present ? py::object(py::int_(value)) : py::object(py::none());
}

// Paths are bytes to the library; Python gives str, bytes or os.PathLike. str goes through the
// file system encoding, as open() does, so any name Python can spell opens.
// A path's bytes as the file system takes them (os.fsencode), str, bytes or os.PathLike. A
// NUL would cut the path short at the system: ValueError, as open() raises.
std::string PathBytes(const py::handle& path) {
  py::object fsPath = py::reinterpret_steal<py::object>(PyOS_FSPath(path.ptr()));
  if (!fsPath) throw py::error_already_set();
  if (PyUnicode_Check(fsPath.ptr())) {
    fsPath = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(fsPath.ptr()));
    if (!fsPath) throw py::error_already_set();
  }
  std::string bytes(PyBytes_AS_STRING(fsPath.ptr()),
                    static_cast<std::size_t>(PyBytes_GET_SIZE(fsPath.ptr())));
  if (bytes.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return bytes;
}

py::str FsText(const std::string& bytes) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

// The library makes every string well-formed UTF-8.
py::str Text(std::string_view utf8) {
  PyObject* text = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), nullptr);
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// An index as a sequence takes it: any int-like object, negative from the end; one out of
// range, however large, is an IndexError that says where ("IntColumn index 99 out of range
// (7 tags)").
std::size_t Index(const py::handle& index, std::size_t size, const char* what) {
  Py_ssize_t at = PyNumber_AsSsize_t(index.ptr(), PyExc_IndexError);
  if (at == -1 && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_IndexError)) throw py::error_already_set();
    PyErr_Clear();
    at = PY_SSIZE_T_MAX;
  }
  auto length = static_cast<Py_ssize_t>(size);
  Py_ssize_t shown = at;
  if (at < 0) at += length;
  if (at < 0 || at >= length) {
    throw py::index_error(
        std::string(what) + " index " +
        (shown == PY_SSIZE_T_MAX ? py::str(index).cast<std::string>() : std::to_string(shown)) +
        " out of range (" + std::to_string(size) + " tags)");
  }
  return static_cast<std::size_t>(at);
}

// What the library holds a column of T in.
template <typename T>
struct ColumnOf {
  using Type = std::vector<T>;
};
template <>
struct ColumnOf<std::string> {
  using Type = StringColumn;
};
// The names as the file holds their bytes: the Name column, but for the ill-formed names the
// Map keeps aside.
struct NameBytes {};
template <>
struct ColumnOf<NameBytes> {
  using Type = StringColumn;
};

// A column of the tag table, sharing the Map it belongs to.
template <typename T>
struct Column {
  MapPtr Owner;
  const typename ColumnOf<T>::Type* Values;

  std::size_t Size() const { return Values->size(); }
};
using IntColumn = Column<std::int32_t>;
using StrColumn = Column<std::string>;
using BytesColumn = Column<NameBytes>;  // Values: the Name column

// Tag i's value as the column holds it.
std::int32_t ViewAt(const IntColumn& column, std::size_t i) { return (*column.Values)[i]; }
std::string_view ViewAt(const StrColumn& column, std::size_t i) { return (*column.Values)[i]; }
std::string_view ViewAt(const BytesColumn& column, std::size_t i) {
  const auto& raw = Read(*column.Owner).IllFormedNames;
  if (!raw.empty()) {
    auto found = raw.find(i);
    if (found != raw.end()) return found->second;
  }
  return (*column.Values)[i];
}

// Whether two columns hold the same values in the same order.
template <typename T>
bool SameValues(const Column<T>& a, const Column<T>& b) {
  return a.Values == b.Values || *a.Values == *b.Values;
}
// A name's bytes decide its text, and whether they are kept aside.
bool SameValues(const BytesColumn& a, const BytesColumn& b) {
  return a.Owner == b.Owner ||
         (*a.Values == *b.Values && Read(*a.Owner).IllFormedNames == Read(*b.Owner).IllFormedNames);
}

py::object ValueAt(const IntColumn& column, std::size_t i) { return py::int_(ViewAt(column, i)); }
py::object ValueAt(const StrColumn& column, std::size_t i) { return Text(ViewAt(column, i)); }
py::object ValueAt(const BytesColumn& column, std::size_t i) {
  std::string_view bytes = ViewAt(column, i);
  return py::bytes(bytes.data(), bytes.size());
}

// Makes a column's values as Python objects, one after another. The class codes, a few dozen
// distinct in a table of any size, are made once each and shared.
template <typename T>
class ValueMaker {
 public:
  explicit ValueMaker(const Column<T>& column) : column_(column) {}
  py::object operator()(std::size_t i) { return ValueAt(column_, i); }

 private:
  const Column<T>& column_;
};
template <>
class ValueMaker<std::string> {
 public:
  explicit ValueMaker(const StrColumn& column)
      : column_(column), shared_(column.Values == &column.Owner->Objects.Class) {}
  py::object operator()(std::size_t i) {
    std::string_view value = (*column_.Values)[i];
    if (!shared_) return Text(value);
    // A code of up to 8 bytes (nearly every one) is its own key: one multiply finds its slot,
    // one compare says whether the slot holds it.
    if (value.size() <= sizeof(std::uint64_t)) {
      std::uint64_t key = ShortKey(value);
      auto size = static_cast<unsigned char>(value.size());
      Short& at = short_[((key ^ size) * 0x9E3779B97F4A7C15ULL) >> 56];
      if (at.Text == nullptr || at.Key != key || at.Size != size) at = {key, size, Made(value)};
      return py::reinterpret_borrow<py::object>(at.Text);
    }
    // The last code made at each of a few slots first, then the map of them all.
    std::size_t slot = 0;
    for (char c : value) slot = slot * 31 + static_cast<unsigned char>(c);
    Recent& recent = recent_[slot % std::size(recent_)];
    if (recent.Text && recent.Code == value) return recent.Text;
    recent = {value, py::reinterpret_borrow<py::object>(Made(value))};
    return recent.Text;
  }

 private:
  // The code's text, made on its first sight; made_ holds it while this lives.
  PyObject* Made(std::string_view value) {
    auto found = made_.find(value);
    if (found == made_.end()) found = made_.emplace(value, Text(value)).first;
    return found->second.ptr();
  }

  // The code's bytes as one word, zero past its end. Eight bytes are loaded whole where the
  // column's characters go on that far: a copy of the code's own length would stall the load
  // that follows it.
  std::uint64_t ShortKey(std::string_view value) const {
    static constexpr unsigned char kKept[9][8] = {{0},
                                                  {0xff},
                                                  {0xff, 0xff},
                                                  {0xff, 0xff, 0xff},
                                                  {0xff, 0xff, 0xff, 0xff},
                                                  {0xff, 0xff, 0xff, 0xff, 0xff},
                                                  {0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
                                                  {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
                                                  {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
    std::uint64_t key = 0;
    if (value.empty()) return key;
    std::string_view chars = column_.Values->Chars();
    if (static_cast<std::size_t>(chars.data() + chars.size() - value.data()) >= sizeof key) {
      std::memcpy(&key, value.data(), sizeof key);
      std::uint64_t kept = 0;
      std::memcpy(&kept, kKept[value.size()], sizeof kept);
      return key & kept;
    }
    std::memcpy(&key, value.data(), value.size());
    return key;
  }

  struct Short {
    std::uint64_t Key;
    unsigned char Size;
    PyObject* Text;  // borrowed from made_
  };
  struct Recent {
    std::string_view Code;
    py::object Text;
  };
  const StrColumn& column_;
  bool shared_;
  std::unordered_map<std::string_view, py::object> made_;  // views into the Map's column
  Recent recent_[256];
  Short short_[256] = {};
};

// Hands out a column's values one by one, each made as it is asked for: the first at once
// however long the column, the rest at about a list's own speed (a C iterator, with the text
// columns' shared class codes), where a chain of slices costs a call per value more. It tells
// its length, so that list() takes its room at once: a memoryview's iterator does not, and the
// list then grows, copied, step by step.
template <typename T>
class ColumnIterator {
 public:
  static PyTypeObject* Type() {
    static PyTypeObject* type = MakeType();  // never freed, as a static type is not
    return type;
  }

  static py::object Over(const Column<T>& column) {
    PyObject* self = PyType_GenericAlloc(Type(), 0);
    if (self == nullptr) throw py::error_already_set();
    py::object held = py::reinterpret_steal<py::object>(self);
    reinterpret_cast<Object*>(self)->Held = new State(column);
    return held;
  }

 private:
  struct State {
    explicit State(const Column<T>& of) : Values(of), Make(Values) {}
    Column<T> Values;
    ValueMaker<T> Make;  // refers to Values
    std::size_t Next = 0;
  };
  struct Object {
    PyObject_HEAD State* Held;
  };

  static State& Of(PyObject* self) { return *reinterpret_cast<Object*>(self)->Held; }

  // An iterator made from Python (type(iter(column))()) holds no column: it is empty.
  static PyObject* IterNext(PyObject* self) {
    if (reinterpret_cast<Object*>(self)->Held == nullptr) return nullptr;
    State& state = Of(self);
    if (state.Next >= state.Values.Size()) return nullptr;
    try {
      PyObject* value = state.Make(state.Next).release().ptr();
      ++state.Next;
      return value;
    } catch (py::error_already_set& error) {
      error.restore();
    } catch (const std::bad_alloc&) {
      PyErr_NoMemory();
    } catch (const std::exception& error) {
      PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    return nullptr;
  }

  static PyObject* LengthHint(PyObject* self, PyObject*) {
    if (reinterpret_cast<Object*>(self)->Held == nullptr) return PyLong_FromLong(0);
    const State& state = Of(self);
    return PyLong_FromSize_t(state.Values.Size() - std::min(state.Next, state.Values.Size()));
  }

  static void Dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    delete reinterpret_cast<Object*>(self)->Held;
    type->tp_free(self);
    Py_DECREF(type);
  }

  static PyTypeObject* MakeType() {
    static PyMethodDef methods[] = {
        {"__length_hint__", LengthHint, METH_NOARGS, "How many values are left."},
        {nullptr, nullptr, 0, nullptr}};
    constexpr bool kText = std::is_same_v<T, std::string>;
    static char textDoc[] = "The values of a text column, each made as it is asked for.";
    static char intDoc[] = "The values of an int column, each made as it is asked for.";
    static PyType_Slot slots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(Dealloc)},
                                  {Py_tp_iter, reinterpret_cast<void*>(PyObject_SelfIter)},
                                  {Py_tp_iternext, reinterpret_cast<void*>(IterNext)},
                                  {Py_tp_methods, methods},
                                  {Py_tp_doc, kText ? textDoc : intDoc},
                                  {0, nullptr}};
    static PyType_Spec shape = {
        kText ? "quorvel._quorvel.StrColumnIterator" : "quorvel._quorvel.IntColumnIterator",
        sizeof(Object), 0, Py_TPFLAGS_DEFAULT, slots};
    PyObject* type = PyType_FromSpec(&shape);
    if (type == nullptr) throw py::error_already_set();
    return reinterpret_cast<PyTypeObject*>(type);
  }
};

template <typename T>
py::list ToList(const Column<T>& column) {
  ValueMaker<T> make(column);
  py::list list(column.Size());
  for (std::size_t i = 0; i < column.Size(); ++i) {
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), make(i).release().ptr());
  }
  return list;
}

template <typename T>
py::list Slice(const Column<T>& column, const py::slice& slice) {
  std::size_t start, stop, step, count;
  if (!slice.compute(column.Size(), &start, &stop, &step, &count)) throw py::error_already_set();
  ValueMaker<T> make(column);
  py::list list(count);
  for (std::size_t k = 0; k < count; ++k) {
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(k), make(start + k * step).release().ptr());
  }
  return list;
}

// What a search compares a column's values with: the value itself, when the column can hold
// it; or nothing, when no value of the column can equal it (3.5 in an int column, a str with
// a lone surrogate); or, for a value of another kind, Python's == value by value.
enum class Probe { Held, Never, Compared };

// Values of the built-in kinds no column value ever equals: no need to ask each one.
bool NeverEqual(PyObject* v) {
  return v == Py_None || PyBytes_CheckExact(v) || PyByteArray_CheckExact(v) ||
         PyTuple_CheckExact(v) || PyList_CheckExact(v) || PyDict_CheckExact(v);
}

Probe ProbeOf(const IntColumn&, const py::handle& value, std::int32_t& held) {
  PyObject* v = value.ptr();
  if (NeverEqual(v) || PyUnicode_Check(v)) return Probe::Never;
  py::object index;
  if (!PyLong_Check(v) && !PyFloat_Check(v) && PyIndex_Check(v)) {  // numpy's ints
    index = py::reinterpret_steal<py::object>(PyNumber_Index(v));
    if (!index) throw py::error_already_set();
    v = index.ptr();
  }
  if (PyLong_Check(v)) {
    int overflow = 0;
    long long n = PyLong_AsLongLongAndOverflow(v, &overflow);
    if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (overflow != 0 || n < INT32_MIN || n > INT32_MAX) return Probe::Never;
    held = static_cast<std::int32_t>(n);
    return Probe::Held;
  }
  if (PyFloat_Check(v)) {
    double d = PyFloat_AS_DOUBLE(v);
    if (!(d >= INT32_MIN && d <= INT32_MAX) ||
        d != static_cast<double>(static_cast<std::int64_t>(d)))
      return Probe::Never;
    held = static_cast<std::int32_t>(d);
    return Probe::Held;
  }
  return Probe::Compared;
}

Probe ProbeOf(const StrColumn&, const py::handle& value, std::string_view& held) {
  PyObject* v = value.ptr();
  if (NeverEqual(v) || PyLong_Check(v) || PyFloat_Check(v)) return Probe::Never;
  if (!PyUnicode_Check(v)) return Probe::Compared;
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (utf8 == nullptr) {  // a lone surrogate: no name or class holds one
    PyErr_Clear();
    return Probe::Never;
  }
  held = std::string_view(utf8, static_cast<std::size_t>(size));
  return Probe::Held;
}

Probe ProbeOf(const BytesColumn&, const py::handle& value, std::string_view& held) {
  PyObject* v = value.ptr();
  if (PyBytes_CheckExact(v)) {
    held = std::string_view(PyBytes_AS_STRING(v), static_cast<std::size_t>(PyBytes_GET_SIZE(v)));
    return Probe::Held;
  }
  if (PyByteArray_CheckExact(v)) {  // not changed meanwhile: no Python code runs in the search
    held = std::string_view(PyByteArray_AS_STRING(v),
                            static_cast<std::size_t>(PyByteArray_GET_SIZE(v)));
    return Probe::Held;
  }
  if (v == Py_None || PyUnicode_Check(v) || PyLong_Check(v) || PyFloat_Check(v) ||
      PyTuple_CheckExact(v) || PyList_CheckExact(v) || PyDict_CheckExact(v)) {
    return Probe::Never;
  }
  return Probe::Compared;
}

// Calls found(i) for each i in [start, stop) whose value == `value`, in order, while it
// returns true.
template <typename T, typename Found>
void ForEachEqual(const Column<T>& column, const py::handle& value, std::size_t start,
                  std::size_t stop, Found found) {
  using Held = std::conditional_t<std::is_same_v<T, std::int32_t>, std::int32_t, std::string_view>;
  Held held{};
  Probe probe = ProbeOf(column, value, held);
  if (probe == Probe::Never) return;
  if (probe == Probe::Held) {
    for (std::size_t i = start; i < stop; ++i) {
      if (ViewAt(column, i) == held && !found(i)) return;
    }
    return;
  }
  for (std::size_t i = start; i < stop; ++i) {
    int equal = PyObject_RichCompareBool(ValueAt(column, i).ptr(), value.ptr(), Py_EQ);
    if (equal < 0) throw py::error_already_set();
    if (equal == 1 && !found(i)) return;
  }
}

// list.index's bounds: negative from the end, clipped to the column.
std::size_t Bound(const py::handle& bound, std::size_t size) {
  Py_ssize_t at = PyNumber_AsSsize_t(bound.ptr(), nullptr);  // clipped when huge
  if (at == -1 && PyErr_Occurred()) throw py::error_already_set();
  auto length = static_cast<Py_ssize_t>(size);
  if (at < 0) at = std::max<Py_ssize_t>(at + length, 0);
  return static_cast<std::size_t>(std::min(at, length));
}

template <typename T, typename... Extra>
py::class_<Column<T>> BindColumn(py::module_& m, const char* name, const char* doc,
                                 const Extra&... extra) {
  py::class_<Column<T>> column(m, name, doc, extra...);
  using Self = Column<T>;
  column
      .def(
          "__len__", [](const py::object& self) { return Python::Self<Self>(self).Size(); },
          "__len__(self, /)\n--\n\nThe number of tags.")
      .def(
          "__getitem__",
          [name](const py::object& self, const py::object& index) -> py::object {
            const Self& c = Python::Self<Self>(self);
            if (PySlice_Check(index.ptr())) return Slice<T>(c, index.cast<py::slice>());
            return ValueAt(c, Index(index, c.Size(), name));
          },
          "__getitem__(self, index, /)\n--\n\nTag `index`'s value (negative from the end), or "
          "the list of the values a slice takes.")
      .def(
          "tolist", [](const py::object& self) { return ToList<T>(Python::Self<Self>(self)); },
          "tolist(self, /)\n--\n\nThe whole column as a list.")
      .def(
          "_fill",
          [](const py::object& self, const py::object& array) {
            // A numpy array of objects, one a tag, its slots filled in place: far quicker than
            // numpy converting a list.
            const Self& c = Python::Self<Self>(self);
            py::dict face = array.attr("__array_interface__");
            py::tuple shape = face["shape"];
            if (face["typestr"].cast<std::string>() != "|O" || shape.size() != 1 ||
                shape[0].cast<std::size_t>() != c.Size() || !face["strides"].is_none() ||
                face["data"].cast<py::tuple>()[1].cast<bool>()) {
              throw py::value_error("_fill() needs a writable 1-D object array of one slot a tag");
            }
            auto** slots = reinterpret_cast<PyObject**>(
                face["data"].cast<py::tuple>()[0].cast<std::uintptr_t>());
            ValueMaker<T> make(c);
            for (std::size_t i = 0; i < c.Size(); ++i) {
              PyObject* old = slots[i];
              slots[i] = make(i).release().ptr();
              Py_XDECREF(old);
            }
          },
          "_fill(self, array, /)\n--\n\nPuts each tag's value in a numpy object array.")
      .def(
          "index",
          [](const py::object& self, const py::object& value, const py::object& start,
             const py::object& stop) {
            const Self& c = Python::Self<Self>(self);
            std::size_t from = Bound(start, c.Size());
            std::size_t to = stop.is_none() ? c.Size() : Bound(stop, c.Size());
            std::optional<std::size_t> at;
            ForEachEqual(c, value, from, to, [&at](std::size_t i) {
              at = i;
              return false;
            });
            if (!at)
              throw py::value_error(py::repr(value).cast<std::string>() + " is not in the column");
            return *at;
          },
          py::arg("value"), py::arg("start") = 0, py::arg("stop") = py::none(),
          "index(self, value, start=0, stop=None, /)\n--\n\nThe first index of `value` "
          "between `start` and `stop`; ValueError when it is not there.")
      .def(
          "count",
          [](const py::object& self, const py::object& value) {
            const Self& c = Python::Self<Self>(self);
            std::size_t count = 0;
            ForEachEqual(c, value, 0, c.Size(), [&count](std::size_t) { return ++count, true; });
            return count;
          },
          "count(self, value, /)\n--\n\nHow many tags have `value`.")
      .def(
          "__contains__",
          [](const py::object& self, const py::object& value) {
            const Self& c = Python::Self<Self>(self);
            bool found = false;
            ForEachEqual(c, value, 0, c.Size(),
                         [&found](std::size_t) { return found = true, false; });
            return found;
          },
          "__contains__(self, value, /)\n--\n\nWhether a tag has `value`.")
      .def(
          "__reversed__",
          [](const py::object& self) {
            const Self& c = Python::Self<Self>(self);
            return py::iter(Slice<T>(c, py::slice(py::none(), py::none(), py::int_(-1))));
          },
          "__reversed__(self, /)\n--\n\nThe values from the last tag to the first.")
      .def(
          "__eq__",
          [](const py::object& self, const py::object& other) -> py::object {
            if (!py::isinstance<Self>(other))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            const Self& a = Python::Self<Self>(self);
            const Self& b = Python::Self<Self>(other);
            return py::bool_(SameValues(a, b));
          },
          "__eq__(self, other, /)\n--\n\nWhether the two columns hold the same values in the "
          "same order.")
      .def(
          "__repr__",
          [name](const py::object& self) {
            return "<quorvel." + std::string(name) + " of " +
                   std::to_string(Python::Self<Self>(self).Size()) + ">";
          },
          "__repr__(self, /)\n--\n\nThe column's kind and length.");
  column.attr("__hash__") = py::none();
  return column;
}

py::object ValueOf(const TagRow& row, TagField field) {
  switch (field) {
    case TagField::Number:
      return py::int_(row.Number);
    case TagField::Identifier:
      return py::int_(row.Identifier);
    case TagField::Offset:
      return py::int_(row.Offset);
    case TagField::Size:
      return py::int_(row.Size);
    case TagField::Class:
      return Text(row.Class);
    case TagField::Name:
      return row.Name.empty() ? py::object(py::none()) : py::object(Text(row.Name));
    case TagField::FileOffset:
      return py::int_(row.FileOffset);
  }
  return py::none();
}

py::object TagAt(const MapPtr& map, std::size_t i) {
  TagRow row = RowOf(*map, i);
  const Types& types = TheTypes();
  py::tuple values(types.TagFields.size());
  for (std::size_t slot = 0; slot < types.TagFields.size(); ++slot) {
    PyTuple_SET_ITEM(values.ptr(), static_cast<Py_ssize_t>(slot),
                     ValueOf(row, types.TagFields[slot]).release().ptr());
  }
  return types.Tag.Make(values);
}

// The tag table of one Map.
struct Objects {
  MapPtr Owner;
  std::size_t Size() const { return Owner->Objects.Name.size(); }
};

struct ObjectsIterator {
  explicit ObjectsIterator(MapPtr owner) : Owner(owner), Make(std::move(owner)) {}
  MapPtr Owner;
  TagMaker Make;  // each class code's text made once
  std::size_t Next = 0;
};

// One line of `quorvel dump --format json`, as Python values: its members those the
// description of dump's line names, in its order.
py::dict ToDict(const Map& map) {
  const MapObjectInfo& o = map.Objects;
  const auto& members = TheTypes().EntryMembers;
  py::dict dict;
  for (const FieldDescription& field : DescriptionOf("Dump").Fields) {
    if (field.When != Presence::Always) continue;
    py::str key(std::string(field.Key));
    if (field.Key == "FilePath") {
      // JSON holds only well-formed UTF-8: the tool writes a path's other bytes as U+FFFD.
      dict[key] = py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
          map.FilePath.data(), static_cast<Py_ssize_t>(map.FilePath.size()), "replace"));
    } else if (field.Key == "PrimaryMagic") {
      dict[key] = map.PrimaryMagic;
    } else if (field.Key == "SecondaryMagic") {
      dict[key] = map.SecondaryMagic;
    } else if (field.Key == "Header") {
      py::dict header;
      for (const NamedValue& v : HeaderValues(map.Header)) header[v.Name] = v.Value;
      dict[key] = header;
    } else if (field.Key == "Index") {
      py::dict index;
      for (const NamedValue& v : IndexValues(map.Index)) index[v.Name] = v.Value;
      dict[key] = index;
    } else if (field.Key == "Objects") {
      py::list objects(o.Name.size());
      SignalSteps signals;
      for (std::size_t i = 0; i < o.Name.size(); ++i) {
        signals.Step();
        TagRow row = RowOf(map, i);
        py::dict tag;
        for (const auto& [name, value] : members) {
          if (PyDict_SetItem(tag.ptr(), name.ptr(), ValueOf(row, value).ptr()) != 0) {
            throw py::error_already_set();
          }
        }
        PyList_SET_ITEM(objects.ptr(), static_cast<Py_ssize_t>(i), tag.release().ptr());
      }
      dict[key] = objects;
    } else {
      throw std::logic_error("to_dict() makes no " + std::string(field.Key));
    }
  }
  return dict;
}

MapPtr ReadFile(const py::object& path) {
  std::string bytes = PathArgument(path, "path");
  py::gil_scoped_release release;
  FileStream stream(bytes, FileMode::Open, FileAccess::Read);
  return ReadThrough(stream, bytes);
}

MapPtr ReadBytes(const py::object& data, const py::object& path) {
  std::string name = PathArgument(path, "path");
  if (PyObject_CheckBuffer(data.ptr()) == 0) {
    throw py::type_error(std::string("data must be a bytes-like object, not ") +
                         Py_TYPE(data.ptr())->tp_name);
  }
  py::buffer_info view = py::reinterpret_borrow<py::buffer>(data).request();
  if (!PyBuffer_IsContiguous(view.view(), 'C')) {
    throw py::type_error("data must be a contiguous bytes-like object");
  }
  auto size = static_cast<std::size_t>(view.size * view.itemsize);
  const auto* start = static_cast<const std::uint8_t*>(view.ptr);
  // `data` stays exported (and so unchanged in size) until `view` is released.
  // Read in place: the view holds the buffer until the reading is done, and the Map keeps no
  // reference to it.
  py::gil_scoped_release release;
  MemoryViewStream stream(start, size, name);
  return ReadThrough(stream, name);
}

// One translation for every error kind: the Python face makes the exception object.
void TranslateErrors(std::exception_ptr thrown) {
  auto raise = [](const char* kind, const Error& error, std::optional<int> code) {
    py::object offset = error.Offset() ? py::object(py::int_(*error.Offset())) : py::none();
    py::object errnoValue = code ? py::object(py::int_(*code)) : py::none();
    py::object exception = TheTypes().ErrorFactory(kind, FsText(error.what()), FsText(error.Path()),
                                                   offset, errnoValue);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
  };
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const OpenError& e) {
    raise("OpenError", e, e.Code().value());
  } catch (const ReadError& e) {
    raise("ReadError", e, e.Code().value());
  } catch (const OutOfRangeError& e) {
    raise("OutOfRangeError", e, std::nullopt);
  } catch (const EndOfStreamError& e) {
    raise("EndOfStreamError", e, std::nullopt);
  } catch (const ArrayCreationError& e) {
    raise("ArrayCreationError", e, std::nullopt);
  } catch (const NotSeekableError& e) {
    raise("NotSeekableError", e, std::nullopt);
  } catch (const DataNotWithinFileError& e) {
    raise("DataNotWithinFileError", e, std::nullopt);
  } catch (const PlaceError& e) {
    raise("PlaceError", e, std::nullopt);
  } catch (const MapChangedError& e) {
    raise("MapChangedError", e, std::nullopt);
  } catch (const TagNumberError& e) {
    raise("TagNumberError", e, std::nullopt);
  } catch (const MismatchError& e) {
    raise("MismatchError", e, std::nullopt);
  } catch (const ArgumentError& e) {
    // A caller's mistake, not the map's: ValueError, with the library's words.
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const Error& e) {
    raise("Error", e, std::nullopt);
  } catch (const std::bad_alloc&) {
    // Said here, not left to a later translator: a caller can count on MemoryError.
    PyErr_NoMemory();
  }
}

py::object ErrorObjectOf(std::exception_ptr thrown) {
  TranslateErrors(thrown);
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* trace = nullptr;
  PyErr_Fetch(&type, &value, &trace);
  PyErr_NormalizeException(&type, &value, &trace);
  Py_XDECREF(type);
  Py_XDECREF(trace);
  return py::reinterpret_steal<py::object>(value);
}

// ----- Pickling: a Map's every field, and a Map made from them.

template <typename T>
py::bytes RawBytes(const std::vector<T>& values) {
  return py::bytes(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

template <typename T>
std::vector<T> FromRawBytes(const py::bytes& bytes) {
  std::string raw = bytes;
  std::vector<T> values(raw.size() / sizeof(T));
  std::memcpy(values.data(), raw.data(), values.size() * sizeof(T));
  return values;
}

// Strings as one run of bytes and their lengths: a class code may hold a NUL.
py::tuple PackStrings(const StringColumn& strings) {
  std::vector<std::uint32_t> lengths;
  lengths.reserve(strings.size());
  for (std::string_view s : strings) lengths.push_back(static_cast<std::uint32_t>(s.size()));
  return py::make_tuple(py::bytes(std::string(strings.Chars())), RawBytes(lengths));
}

StringColumn UnpackStrings(const py::tuple& packed) {
  std::string joined = packed[0].cast<py::bytes>();
  std::vector<std::uint32_t> lengths = FromRawBytes<std::uint32_t>(packed[1].cast<py::bytes>());
  StringColumn strings;
  strings.reserve(lengths.size(), joined.size());
  std::size_t at = 0;
  for (std::uint32_t length : lengths) {
    if (at + length > joined.size()) throw py::value_error("not the state of a quorvel.Map");
    strings.push_back(std::string_view(joined).substr(at, length));
    at += length;
  }
  return strings;
}

py::tuple MapState(const Map& map) {
  py::list header;
  for (const NamedValue& v : HeaderValues(map.Header)) header.append(v.Value);
  py::list index;
  for (const NamedValue& v : IndexValues(map.Index)) index.append(v.Value);
  const MapObjectInfo& o = map.Objects;
  py::dict illFormed;
  for (const auto& [number, bytes] : Read(map).IllFormedNames)
    illFormed[py::int_(number)] = py::bytes(bytes);
  return py::make_tuple(py::bytes(map.FilePath), map.PrimaryMagic, map.SecondaryMagic, header,
                        index, RawBytes(o.Identifier), RawBytes(o.Offset), RawBytes(o.Size),
                        PackStrings(o.Class), PackStrings(o.Name), illFormed);
}

MapPtr MapFromState(const py::tuple& state) {
  if (state.size() != 11) throw py::value_error("not the state of a quorvel.Map");
  // A Map of no tags read from the least bytes that make one, then given every field: the
  // records' fields are public.
  std::vector<std::uint8_t> empty(MapFormat::kHeaderBytes + 40, 0);
  auto put = [&](std::size_t at, std::int32_t value) { std::memcpy(&empty[at], &value, 4); };
  put(MapFormat::kIndexOffsetOffset, static_cast<std::int32_t>(MapFormat::kHeaderBytes));
  put(MapFormat::kHeaderBytes, static_cast<std::int32_t>(MapFormat::kHeaderBytes) + 32);
  put(MapFormat::kHeaderBytes + 8, static_cast<std::int32_t>(MapFormat::kHeaderBytes) + 28);
  MemoryStream stream(std::move(empty));
  MapPtr made = ReadThrough(stream, "");
  auto* map = static_cast<ReadMap*>(made.get());
  map->FilePath = state[0].cast<py::bytes>();
  map->PrimaryMagic = state[1].cast<std::int32_t>();
  map->SecondaryMagic = state[2].cast<std::int32_t>();
  py::list header = state[3].cast<py::list>();
  MapHeaderInfo& h = map->Header;
  std::int32_t* headerFields[] = {&h.FileSize,
                                  &h.IndexOffset,
                                  &h.MetaStart,
                                  &h.MetaSize,
                                  &h.CombinedSize,
                                  &h.CrazySize,
                                  &h.CrazyOffset,
                                  &h.ScriptReferenceOffset,
                                  &h.ScriptCount,
                                  &h.ScriptReferenceSize,
                                  &h.ScriptReferenceIndex,
                                  &h.ScriptReferenceStrings,
                                  &h.FileCount,
                                  &h.FileTableOffset,
                                  &h.FileTableSize,
                                  &h.FileIndex,
                                  &h.Signature};
  py::list index = state[4].cast<py::list>();
  MapIndexHeaderInfo& x = map->Index;
  std::int32_t* indexFields[] = {&x.ConstantMagic, &x.TagClassCount, &x.TagsOffset,
                                 &x.ScenarioID,    &x.TagIDStart,    &x.MetaCount};
  if (header.size() != std::size(headerFields) || index.size() != std::size(indexFields)) {
    throw py::value_error("not the state of a quorvel.Map");
  }
  for (std::size_t i = 0; i < std::size(headerFields); ++i)
    *headerFields[i] = header[i].cast<std::int32_t>();
  for (std::size_t i = 0; i < std::size(indexFields); ++i)
    *indexFields[i] = index[i].cast<std::int32_t>();
  MapObjectInfo& o = map->Objects;
  o.Identifier = FromRawBytes<std::int32_t>(state[5].cast<py::bytes>());
  o.Offset = FromRawBytes<std::int32_t>(state[6].cast<py::bytes>());
  o.Size = FromRawBytes<std::int32_t>(state[7].cast<py::bytes>());
  o.Class = UnpackStrings(state[8].cast<py::tuple>());
  o.Name = UnpackStrings(state[9].cast<py::tuple>());
  std::size_t count = o.Identifier.size();
  if (o.Offset.size() != count || o.Size.size() != count || o.Class.size() != count ||
      o.Name.size() != count) {
    throw py::value_error("not the state of a quorvel.Map");
  }
  for (const auto& [number, bytes] : state[10].cast<py::dict>()) {
    map->IllFormedNames.emplace(number.cast<std::size_t>(), bytes.cast<std::string>());
  }
  return made;
}

bool SameMap(const Map& a, const Map& b) {
  auto values = [](const auto& fields) {
    std::vector<std::int32_t> v;
    for (const NamedValue& f : fields) v.push_back(f.Value);
    return v;
  };
  return a.FilePath == b.FilePath && a.PrimaryMagic == b.PrimaryMagic &&
         a.SecondaryMagic == b.SecondaryMagic &&
         values(HeaderValues(a.Header)) == values(HeaderValues(b.Header)) &&
         values(IndexValues(a.Index)) == values(IndexValues(b.Index)) &&
         a.Objects.Identifier == b.Objects.Identifier && a.Objects.Offset == b.Objects.Offset &&
         a.Objects.Size == b.Objects.Size && a.Objects.Class == b.Objects.Class &&
         a.Objects.Name == b.Objects.Name && Read(a).IllFormedNames == Read(b).IllFormedNames;
}

// A record's field as a read-only property with a docstring.
template <typename T, std::int32_t T::*Member>
void Field(py::class_<T>& cls, const char* name, const char* doc) {
  cls.def_property_readonly(
      name, [](const py::object& self) { return Python::Self<T>(self).*Member; }, doc);
}

void Bind(py::module_& m) {
  // Every function below carries its own signature in the form Python's inspect reads
  // ("name(self, ...)\n--\n\n" first), so that help() and inspect.signature() work.
  py::options options;
  options.disable_function_signatures();
  m.doc() = "The compiled layer of quorvel; use the quorvel package.";
  m.attr("__version__") = kVersion;

  m.def(
      "_set_types",
      [](py::object errorFactory, py::object results) {
        Types& types = TheTypes();
        types.ErrorFactory = std::move(errorFactory);
        // results[name] makes the type on first use: none is asked for here.
        auto type = [&results](const char* name) { return RecordType(results, name); };
        types.Tag = type("Tag");
        types.Finding = type("Finding");
        types.Layout = type("Layout");
        types.Region = type("Region");
        types.Gap = type("Gap");
        types.Overlap = type("Overlap");
        types.Side = type("Side");
        types.ManifestLine = type("ManifestLine");
        types.ExtractOutcome = type("ExtractOutcome");
        types.Extraction = results["Extraction"];
        // A Tag's fields are its description's, as the namedtuple's are.
        types.TagFields.clear();
        for (const FieldDescription& field : DescriptionOf("Tag").Fields) {
          if (field.When == Presence::Always) types.TagFields.push_back(TagFieldOf(field.Key));
        }
        types.EntryMembers.clear();
        for (const FieldDescription& field : DescriptionOf("Entry").Fields) {
          if (field.When != Presence::Always) continue;
          types.EntryMembers.emplace_back(py::str(std::string(field.Key)), TagFieldOf(field.Key));
        }
      },
      "_set_types(error_factory, results)\n--\n\nThe package's own types, once.");
  m.def(
      "_descriptions", [] { return DescriptionsJson(); },
      "_descriptions()\n--\n\nThe library's descriptions of its results, as JSON.");
  m.def(
      "_description",
      [](const std::string& name) {
        // What a result's namedtuple is made of, as _descriptions() has it, with no JSON to
        // parse: the package makes each type when it is first used.
        const ResultDescription& result = DescriptionOf(name);
        py::list fields;
        for (const FieldDescription& field : result.Fields) {
          py::dict each;
          each["Key"] = Text(field.Key);
          each["When"] = Text(PresenceName(field.When));
          each["Help"] = Text(field.Help);
          fields.append(each);
        }
        py::dict made;
        made["Name"] = Text(result.Name);
        made["Help"] = Text(result.Help);
        made["Fields"] = fields;
        return made;
      },
      py::arg("name"),
      "_description(name)\n--\n\nResult `name`'s description: its Name, Help and Fields (each "
      "field's Key, When and Help).");
  BindModel(m);
  BindMapFile(m);
  BindDiff(m);
  py::register_exception_translator(&TranslateErrors);

  py::class_<MapHeaderInfo> header(m, "MapHeaderInfo",
                                   "The header: seventeen words at fixed offsets.");
  Field<MapHeaderInfo, &MapHeaderInfo::FileSize>(
      header, "FileSize", "FileSize: the file's size as the header states it (int32 at 0x8).");
  Field<MapHeaderInfo, &MapHeaderInfo::IndexOffset>(
      header, "IndexOffset", "IndexOffset: where the index header lies (int32 at 0x10).");
  Field<MapHeaderInfo, &MapHeaderInfo::MetaStart>(
      header, "MetaStart", "MetaStart: the meta region's start, from IndexOffset (int32 at 0x14).");
  Field<MapHeaderInfo, &MapHeaderInfo::MetaSize>(
      header, "MetaSize", "MetaSize: the meta region's length (int32 at 0x18).");
  Field<MapHeaderInfo, &MapHeaderInfo::CombinedSize>(
      header, "CombinedSize",
      "CombinedSize: the combined size of the map's parts, as the header states it; the reading "
      "does not use it (int32 at 0x1C).");
  Field<MapHeaderInfo, &MapHeaderInfo::CrazySize>(
      header, "CrazySize",
      "CrazySize: the length of the region at CrazyOffset, as stored; the reading does not use "
      "it (int32 at 0x154).");
  Field<MapHeaderInfo, &MapHeaderInfo::CrazyOffset>(
      header, "CrazyOffset",
      "CrazyOffset: where a region of its own lies, as stored; the reading does not use it (int32 "
      "at 0x158).");
  Field<MapHeaderInfo, &MapHeaderInfo::ScriptReferenceOffset>(
      header, "ScriptReferenceOffset",
      "ScriptReferenceOffset: where the script references lie, as stored; the reading does not "
      "use it (int32 at 0x160).");
  Field<MapHeaderInfo, &MapHeaderInfo::ScriptCount>(
      header, "ScriptCount",
      "ScriptCount: the number of script references, as stored; the reading does not use it "
      "(int32 at 0x164).");
  Field<MapHeaderInfo, &MapHeaderInfo::ScriptReferenceSize>(
      header, "ScriptReferenceSize",
      "ScriptReferenceSize: the script references' length in bytes, as stored; the reading does "
      "not use it (int32 at 0x168).");
  Field<MapHeaderInfo, &MapHeaderInfo::ScriptReferenceIndex>(
      header, "ScriptReferenceIndex",
      "ScriptReferenceIndex: where the script references' index lies, as stored; the reading "
      "does not use it (int32 at 0x16C).");
  Field<MapHeaderInfo, &MapHeaderInfo::ScriptReferenceStrings>(
      header, "ScriptReferenceStrings",
      "ScriptReferenceStrings: where the script references' strings lie, as stored; the reading "
      "does not use it (int32 at 0x170).");
  Field<MapHeaderInfo, &MapHeaderInfo::FileCount>(
      header, "FileCount",
      "FileCount: the number of names, as the header states it; the reading takes MetaCount "
      "names and does not use it (int32 at 0x2C0).");
  Field<MapHeaderInfo, &MapHeaderInfo::FileTableOffset>(
      header, "FileTableOffset",
      "FileTableOffset: the file offset of the first tag's name; the names follow it back to back "
      "(int32 at 0x2C4).");
  Field<MapHeaderInfo, &MapHeaderInfo::FileTableSize>(
      header, "FileTableSize",
      "FileTableSize: the name table's length in bytes, as stored; the reading does not use it "
      "(int32 at 0x2C8).");
  Field<MapHeaderInfo, &MapHeaderInfo::FileIndex>(
      header, "FileIndex",
      "FileIndex: where an index of the names lies, as stored; the reading does not use it (int32 "
      "at 0x2CC).");
  Field<MapHeaderInfo, &MapHeaderInfo::Signature>(
      header, "Signature",
      "Signature: the file's signature word, as stored; nothing checks it (int32 at 0x2D0).");
  py::class_<MapIndexHeaderInfo> index(m, "MapIndexHeaderInfo",
                                       "The index header, at IndexOffset.");
  Field<MapIndexHeaderInfo, &MapIndexHeaderInfo::ConstantMagic>(
      index, "ConstantMagic",
      "ConstantMagic: the stored location of IndexOffset + 32 (int32 at IndexOffset + 0).");
  Field<MapIndexHeaderInfo, &MapIndexHeaderInfo::TagClassCount>(
      index, "TagClassCount",
      "TagClassCount: the number of tag classes, as stored; the reading does not use it (int32 "
      "at IndexOffset + 4).");
  Field<MapIndexHeaderInfo, &MapIndexHeaderInfo::TagsOffset>(
      index, "TagsOffset",
      "TagsOffset: the tag table's file offset: its stored location less the primary magic (int32 "
      "at IndexOffset + 8).");
  Field<MapIndexHeaderInfo, &MapIndexHeaderInfo::ScenarioID>(
      index, "ScenarioID",
      "ScenarioID: the scenario's identifier, as stored; the reading does not use "
      "it (int32 at IndexOffset + 12).");
  Field<MapIndexHeaderInfo, &MapIndexHeaderInfo::TagIDStart>(
      index, "TagIDStart",
      "TagIDStart: the first tag's identifier as the index header states it; the reading does "
      "not use it (int32 at IndexOffset + 16).");
  Field<MapIndexHeaderInfo, &MapIndexHeaderInfo::MetaCount>(
      index, "MetaCount", "MetaCount: the number of tags (int32 at IndexOffset + 24).");

  BindColumn<std::int32_t>(
      m, "IntColumn",
      "One int32 field of every tag, in table order: a read-only sequence that shares the Map's "
      "memory through the buffer protocol (memoryview, numpy.frombuffer), compares by value "
      "and searches in C++.",
      py::buffer_protocol())
      .def_buffer([](IntColumn& c) {
        return py::buffer_info(const_cast<std::int32_t*>(c.Values->data()), sizeof(std::int32_t),
                               py::format_descriptor<std::int32_t>::format(), 1, {c.Size()},
                               {sizeof(std::int32_t)}, /*readonly=*/true);
      })
      .def(
          "__iter__",
          [](const py::object& self) {
            return ColumnIterator<std::int32_t>::Over(Python::Self<IntColumn>(self));
          },
          "__iter__(self, /)\n--\n\nThe values in table order.");
  BindColumn<std::string>(m, "StrColumn",
                          "One text field of every tag (Class or Name), in table order: a "
                          "read-only sequence of str that compares by value and searches in "
                          "C++.")
      .def(
          "__iter__",
          [](const py::object& self) {
            return ColumnIterator<std::string>::Over(Python::Self<StrColumn>(self));
          },
          "__iter__(self, /)\n--\n\nThe values in table order.");
  BindColumn<NameBytes>(m, "BytesColumn",
                        "Each tag's name as the bytes the file holds (b\"\" when absent), in "
                        "table order: a read-only sequence of bytes that compares by value and "
                        "searches in C++.");

  py::class_<ObjectsIterator>(m, "ObjectsIterator", "The tags of a table, one at a time.")
      .def(
          "__iter__", [](py::object self) { return self; }, "__iter__(self, /)\n--\n\nItself.")
      .def(
          "__next__",
          [](const py::object& self) {
            ObjectsIterator& it = Python::Self<ObjectsIterator>(self);
            if (it.Next >= it.Owner->Objects.Name.size()) throw py::stop_iteration();
            return it.Make(it.Next++);
          },
          "__next__(self, /)\n--\n\nThe next Tag.");

  py::class_<Objects>(m, "MapObjectInfo",
                      "The tag table: five parallel columns, and a sequence of Tags.")
      .def_property_readonly(
          "Identifier",
          [](const py::object& self) {
            const Objects& o = Python::Self<Objects>(self);
            return IntColumn{o.Owner, &o.Owner->Objects.Identifier};
          },
          "Identifier: each tag's identifier.")
      .def_property_readonly(
          "Offset",
          [](const py::object& self) {
            const Objects& o = Python::Self<Objects>(self);
            return IntColumn{o.Owner, &o.Owner->Objects.Offset};
          },
          "Offset: each tag's stored offset (its FileOffset is it less the secondary magic).")
      .def_property_readonly(
          "Size",
          [](const py::object& self) {
            const Objects& o = Python::Self<Objects>(self);
            return IntColumn{o.Owner, &o.Owner->Objects.Size};
          },
          "Size: each tag's size.")
      .def_property_readonly(
          "Class",
          [](const py::object& self) {
            const Objects& o = Python::Self<Objects>(self);
            return StrColumn{o.Owner, &o.Owner->Objects.Class};
          },
          "Class: each tag's class code.")
      .def_property_readonly(
          "Name",
          [](const py::object& self) {
            const Objects& o = Python::Self<Objects>(self);
            return StrColumn{o.Owner, &o.Owner->Objects.Name};
          },
          "Name: each tag's name (\"\" when absent).")
      .def_property_readonly(
          "NameBytes",
          [](const py::object& self) {
            const Objects& o = Python::Self<Objects>(self);
            return BytesColumn{o.Owner, &o.Owner->Objects.Name};
          },
          "NameBytes: each tag's name as the bytes the file holds (b\"\" when absent): two "
          "names that differ in their bytes can decode to the same text.")
      .def(
          "__len__", [](const py::object& self) { return Python::Self<Objects>(self).Size(); },
          "__len__(self, /)\n--\n\nThe number of tags.")
      .def(
          "__getitem__",
          [](const py::object& self, const py::object& index) -> py::object {
            const Objects& o = Python::Self<Objects>(self);
            if (!PySlice_Check(index.ptr())) {
              return TagAt(o.Owner, Index(index, o.Size(), "MapObjectInfo"));
            }
            py::slice slice = index.cast<py::slice>();
            std::size_t start, stop, step, count;
            if (!slice.compute(o.Size(), &start, &stop, &step, &count)) {
              throw py::error_already_set();
            }
            py::list tags(count);
            CollectorPause pause;
            TagMaker make(o.Owner);
            SignalSteps signals;
            for (std::size_t k = 0; k < count; ++k) {
              signals.Step();
              PyList_SET_ITEM(tags.ptr(), static_cast<Py_ssize_t>(k),
                              make(start + k * step).release().ptr());
            }
            return tags;
          },
          "__getitem__(self, index, /)\n--\n\nTag `index` as a Tag (negative from the end), or "
          "the list of the Tags a slice takes.")
      .def(
          "__iter__",
          [](const py::object& self) { return ObjectsIterator(Python::Self<Objects>(self).Owner); },
          "__iter__(self, /)\n--\n\nThe Tags in table order.");

  py::class_<Map, std::shared_ptr<Map>>(
      m, "Map",
      "Map(path: str | bytes | os.PathLike[str] | os.PathLike[bytes])\n--\n\n"
      "A map file's table of contents, read in full at once from `path`, opened read-only (no "
      "file is ever created or written). Two Maps are equal when every field is; a Map pickles.")
      .def(py::init([](const py::object& path) { return ReadFile(path); }), py::arg("path"),
           "__init__(self, /, path)\n--\n\nReads the map at `path` (str, bytes or "
           "os.PathLike), opened read-only; never creates a file.")
      .def_static(
          "from_bytes",
          [](const py::object& data, const py::object& path) { return ReadBytes(data, path); },
          py::arg("data"), py::arg("path") = "",
          "from_bytes(data, path='')\n--\n\nReads a map held in memory (any bytes-like "
          "object, read in place); `path` is only stored.")
      .def_property_readonly(
          "FilePath",
          [](const py::object& self) { return FsText(Python::Self<Map>(self).FilePath); },
          "FilePath: the path given, decoded as the file system does.")
      .def_property_readonly(
          "PrimaryMagic",
          [](const py::object& self) { return Python::Self<Map>(self).PrimaryMagic; },
          "PrimaryMagic: ConstantMagic less (IndexOffset + 32): stored locations less it are file "
          "offsets.")
      .def_property_readonly(
          "SecondaryMagic",
          [](const py::object& self) { return Python::Self<Map>(self).SecondaryMagic; },
          "SecondaryMagic: the first tag's stored offset less (IndexOffset + MetaStart).")
      .def_property_readonly(
          "Header",
          [](const py::object& self) -> const MapHeaderInfo& {
            return Python::Self<Map>(self).Header;
          },
          py::return_value_policy::reference_internal, "Header: the header record.")
      .def_property_readonly(
          "Index",
          [](const py::object& self) -> const MapIndexHeaderInfo& {
            return Python::Self<Map>(self).Index;
          },
          py::return_value_policy::reference_internal, "Index: the index header record.")
      .def_property_readonly(
          "Objects",
          [](const py::object& self) {
            Python::Self<Map>(self);
            return Objects{self.cast<MapPtr>()};
          },
          "Objects: the tag table.")
      .def(
          "to_dict", [](const py::object& self) { return ToDict(Python::Self<Map>(self)); },
          "to_dict(self, /)\n--\n\nThe map as `quorvel dump --format json` shows it.")
      .def(
          "_select",
          [](const py::object& self, const py::object& classes, const py::object& name,
             const py::object& id, const py::object& asNumbers, const py::object& mask) {
            Python::Self<Map>(self);
            return Select(self.cast<MapPtr>(), classes, name, id, asNumbers, mask);
          },
          "_select(self, classes, name, id, as_numbers, mask, /)\n--\n\nSee Map.select.")
      .def(
          "__repr__",
          [](const py::object& self) {
            const Map& map = Python::Self<Map>(self);
            return "<quorvel.Map " + py::repr(self.attr("FilePath")).cast<std::string>() + ": " +
                   std::to_string(map.Objects.Name.size()) + " tags>";
          },
          "__repr__(self, /)\n--\n\nThe path and the number of tags.")
      // Two Maps are equal when every field is: the path, the magics, the records and every
      // tag's values.
      .def(
          "__eq__",
          [](const py::object& self, const py::object& other) -> py::object {
            if (!py::isinstance<Map>(other))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(SameMap(Python::Self<Map>(self), Python::Self<Map>(other)));
          },
          "__eq__(self, other, /)\n--\n\nWhether every field of the two Maps is equal.")
      .attr("__hash__") = py::none();
  // Pickling goes through __reduce__ and a module function that remakes the Map.
  m.def(
      "_map_from_state", [](const py::tuple& state) { return MapFromState(state); },
      py::arg("state"), "_map_from_state(state)\n--\n\nA Map made from its pickled fields.");
  m.attr("Map").attr("__reduce__") = py::cpp_function(
      [](const py::object& self) {
        // The package's function, which pickle finds by its name.
        py::object remake = py::module_::import("quorvel").attr("_map_from_state");
        return py::make_tuple(remake, py::make_tuple(MapState(Python::Self<Map>(self))));
      },
      py::is_method(m.attr("Map")), py::name("__reduce__"),
      "__reduce__(self, /)\n--\n\nThe Map's fields, for pickle.");
}

}  // namespace python
}  // namespace Quorvel

PYBIND11_MODULE(_quorvel, m) { Quorvel::python::Bind(m); }
