// quorvel.MapFile: a map opened once, its table read once, then its tags' data read from the
// same open file as often as asked, each read straight into the Python object that holds it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "python/arguments.hpp"
#include "python/binding.hpp"
#include "quorvel/quorvel.hpp"

namespace Quorvel {
namespace python {

// Opens a map from a path or a Python buffer, keeps it open behind a shared pointer, and hands its
// tags' bytes to Python as new bytes objects, into a caller's buffer, or as slices of shared
// chunks. A tag argument goes through NumberOf, which turns a Tag or an int into a checked table
// index before a column is read. Argument checks and Python objects need the GIL; opening, parsing
// and reading the file run without it, and locals are declared in an order that takes the GIL back
// before they are destroyed. The Map behind `.map` is a second, separate reading of the table,
// made on demand and cached beside the open map.
OpenMap::~OpenMap() {
  // The file goes first because, for a map held in memory, it reads the exported buffer in place.
  // Left to the members' own destruction it would go after this body, when the buffer has already
  // been given back.
  File.reset();
  // HoldsView is set once an export has succeeded, so a map opened from a path, or a failed
  // export, releases nothing.
  if (HoldsView) PyBuffer_Release(&View);
}

// A str or bytes goes straight to PathBytes; another type must first show that it can be a path,
// so that the TypeError can name the argument and the type given.
std::string PathArgument(const py::handle& value, const char* what, bool mapFileToo) {
  auto type = [&value] { return std::string(Py_TYPE(value.ptr())->tp_name); };
  if (!PyUnicode_Check(value.ptr()) && !PyBytes_Check(value.ptr())) {
    // Asked before __fspath__, so an object that offers a buffer is pointed to from_bytes. bytes
    // offer a buffer too, which is why they were let through above.
    if (PyObject_CheckBuffer(value.ptr()) != 0) {
      throw py::type_error(std::string(what) + " must be a path (str, bytes or os.PathLike), not " +
                           type() +
                           ": a map held in memory is read by quorvel.MapFile.from_bytes(data)");
    }
    // `mapFileToo` changes the wording alone: OpenSource has already dealt with a MapFile by the
    // time it calls this.
    if (!py::hasattr(value, "__fspath__")) {
      throw py::type_error(std::string(what) + " must be a path (str, bytes or os.PathLike)" +
                           (mapFileToo ? " or a quorvel.MapFile" : "") + ", not " + type());
    }
  }
  try {
    return PathBytes(value);
  } catch (const py::value_error& e) {  // a NUL
    throw py::value_error(std::string(what) + ": " + e.what());
  } catch (py::error_already_set& e) {
    // Text the file system cannot hold (a lone surrogate past what it escapes).
    if (!e.matches(PyExc_UnicodeError)) throw;
    // UnicodeError is a subclass of ValueError, so both kinds of unusable text reach the caller as
    // a ValueError with the argument's name in front. Other Python errors, such as one raised by
    // __fspath__ itself, pass through unchanged.
    throw py::value_error(std::string(what) + ": " + py::str(e.value()).cast<std::string>());
  }
}

namespace {

// What a quorvel.MapFile holds: its open map (null once closed), and its table as a Map,
// made the first time it is asked for.
struct PyMapFile {
  // close() and __exit__ reset this pointer; the OpenMap itself goes when its last holder does.
  OpenMapPtr Open;
  // Kept apart from the open map, so that `path` and repr still work after closing.
  std::string Path;
  // Not touched by close(). If it was not made before closing, ContentsOf needs the open map and
  // raises ValueError.
  MapPtr Contents;
};

const OpenMapPtr& OpenOf(const py::handle& self) {
  const PyMapFile& file = Python::Self<PyMapFile>(self);
  if (!file.Open) throw py::value_error("the MapFile is closed");
  return file.Open;
}

std::string TypeName(const py::handle& value) { return Py_TYPE(value.ptr())->tp_name; }

OpenMapPtr OpenPath(const std::string& path) {
  auto open = std::make_shared<OpenMap>();
  // Declared after `open`, so when opening throws, the GIL is taken back before the OpenMap is
  // destroyed, which its destructor needs.
  py::gil_scoped_release release;
  open->File.emplace(path);
  return open;
}

// The number of the tag `tag` names: a tag number (an int, not a bool), or a Tag, which must
// be one of this map's: a Tag carries its values, not its map, so another map's Tag is told by
// values that differ from this map's tag of that number.
std::size_t NumberOf(const MapFile& file, const py::handle& tag, const char* what) {
  const Map& map = file.Contents();
  const RecordType& type = TheTypes().Tag;
  bool isTag = PyObject_IsInstance(tag.ptr(), type.Type().ptr()) == 1;
  // A borrowed reference, kept alive by `tag`. A Tag's Number then passes the same checks as a
  // bare int, so a Tag built by hand with text in that field is refused too.
  py::handle number = isTag ? PyTuple_GET_ITEM(tag.ptr(), type.Slot("Number")) : tag;
  // bool is a subclass of int in Python: without the first test True would name tag 1.
  if (PyBool_Check(number.ptr()) || !PyLong_Check(number.ptr())) {
    throw py::type_error(std::string(what) + " must be a quorvel.Tag or a tag number (int), not " +
                         TypeName(tag));
  }
  long long value = PyLong_AsLongLong(number.ptr());
  // An int beyond 64 bits gives -1 with an error set. The error is cleared and the value left
  // negative, so 2**70 ends in the IndexError below, which prints the number as it was given.
  if (value == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    value = -1;
  }
  if (value < 0) {
    throw py::index_error(std::string(what) + ": " + py::str(number).cast<std::string>() +
                          " is not a tag number (the map has " + std::to_string(file.TagCount()) +
                          " tags)");
  }
  auto n = static_cast<std::size_t>(value);
  // The upper bound. The columns below are indexed by n with no further check, so this has to come
  // first.
  CheckTagNumber(map, n);
  // A bare number carries no values to compare with the table.
  if (!isTag) return n;
  const MapObjectInfo& o = map.Objects;
  auto item = [&](const char* key) { return PyTuple_GET_ITEM(tag.ptr(), type.Slot(key)); };
  auto sameInt = [&](const char* key, std::int32_t want) {
    PyObject* got = item(key);
    return PyLong_Check(got) && PyLong_AsLongLong(got) == want;
  };
  auto sameText = [&](const char* key, std::string_view want) {
    PyObject* got = item(key);
    // TagMaker writes None for an empty name, so None matches empty text here.
    if (got == Py_None) return want.empty();
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_Check(got) ? PyUnicode_AsUTF8AndSize(got, &size) : nullptr;
    // Not a str, or a str with no UTF-8 form (a lone surrogate): it counts as a difference, and
    // the pending Python error is dropped so that it does not surface later.
    if (utf8 == nullptr) {
      PyErr_Clear();
      return false;
    }
    return std::string_view(utf8, static_cast<std::size_t>(size)) == want;
  };
  // FileOffset is left out, as it is derived from Offset and the map's SecondaryMagic. A Tag of
  // another map that agrees in its number and these five values is accepted and names this map's
  // tag.
  if (!sameInt("Identifier", o.Identifier[n]) || !sameInt("Offset", o.Offset[n]) ||
      !sameInt("Size", o.Size[n]) || !sameText("Class", o.Class[n]) ||
      !sameText("Name", o.Name[n])) {
    throw MismatchError(VisibleText(file.Path()) + ": " + what + " is not this map's tag " +
                            std::to_string(n) +
                            ": its identifier, offset, size, class or name differs (a Tag of "
                            "another map?)",
                        file.Path());
  }
  return n;
}

// The exported buffer of a writable bytes-like object, given back when done.
struct WritableView {
  WritableView(const py::handle& buffer, const char* what) {
    // On failure the constructor throws, so the destructor does not run and no export is released
    // that was never made. The error Python set is replaced by one that names the argument.
    if (PyObject_GetBuffer(buffer.ptr(), &View, PyBUF_WRITABLE) != 0) {
      PyErr_Clear();
      throw py::type_error(std::string(what) +
                           " must be a writable, contiguous bytes-like object (a bytearray, "
                           "memoryview or numpy array), not " +
                           TypeName(buffer));
    }
  }
  // A copy would release the same export twice.
  WritableView(const WritableView&) = delete;
  WritableView& operator=(const WritableView&) = delete;
  ~WritableView() { PyBuffer_Release(&View); }
  Py_buffer View{};
};

std::size_t ReadInto(const OpenMapPtr& open, const py::handle& tag, const py::handle& buffer,
                     const py::handle& offset) {
  const MapFile& file = *open->File;
  std::size_t n = NumberOf(file, tag, "tag");
  if (PyBool_Check(offset.ptr()) || !PyLong_Check(offset.ptr())) {
    throw py::type_error("offset must be an int, not " + TypeName(offset));
  }
  // While the export is held, a bytearray refuses to be resized, so the pointer and length used
  // below stay valid with the GIL released.
  WritableView view(buffer, "buffer");
  long long at = PyLong_AsLongLong(offset.ptr());
  // An offset equal to the length is allowed: it leaves no room, which is enough for a tag with no
  // data.
  if ((at == -1 && PyErr_Occurred()) || at < 0 || at > view.View.len) {
    PyErr_Clear();
    throw py::value_error("offset must be from 0 to the buffer's length (" +
                          std::to_string(view.View.len) + "), not " +
                          py::str(offset).cast<std::string>());
  }
  const Map& map = file.Contents();
  // Comes before the room check, so data outside the file is reported as that and not as a buffer
  // too small.
  if (!DataWithinFile(map, n, file.Length())) throw NotWithinFile(map, n, file.Length());
  auto size = static_cast<std::size_t>(map.Objects.Size[n]);
  // Cannot wrap, as `at` is from 0 to the length by now. With a buffer of 100 bytes and offset 40
  // the room is 60: a tag of 60 bytes fits, one of 61 is a ValueError. All these checks precede
  // the read, so a call refused by them leaves the buffer as it was.
  auto room = static_cast<std::size_t>(view.View.len - at);
  if (room < size) {
    throw py::value_error("buffer: tag " + std::to_string(n) + "'s data is " +
                          std::to_string(size) + " bytes, and the buffer has " +
                          std::to_string(room) + " from offset " + std::to_string(at));
  }
  auto* into = static_cast<std::uint8_t*>(view.View.buf) + at;
  // Declared after `view`, so the GIL is held again when the view's destructor gives the buffer
  // back, also when the read throws.
  py::gil_scoped_release release;
  ReadTagDataInto(file, n, 0, into, size);
  return size;
}

// The most bytes one chunk of iter_data() holds, but for a tag bigger on its own.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// iter_data(): the tags' data read a chunk at a time without the GIL, each chunk one bytes
// object that the memoryviews handed out share.
struct DataIterator {
  // A share of its own, so closing the MapFile does not end an iteration under way.
  OpenMapPtr Open;
  std::optional<TagMaker> Tags;  // for the Tags of tags given by number
  // Table indices, all checked by IterData before the iterator is handed out.
  std::vector<std::size_t> Numbers;
  // Left empty when the whole table is iterated; otherwise as long as Numbers.
  std::vector<py::object> Given;                           // the Tag given for each, or None
  // Stays on the current chunk's first tag while that chunk is handed out, so Spans[k] belongs to
  // Numbers[Next + k]. Take() moves it on once the chunk is used up.
  std::size_t Next = 0;                                    // the first not yet read
  py::object Chunk;                                        // a memoryview over the chunk's bytes
  // Start and size in bytes, packed back to back from 0 in the order of Numbers.
  std::vector<std::pair<std::size_t, std::size_t>> Spans;  // each read tag's place in it
  std::size_t Yielded = 0;                                 // of Spans
  bool Reading = false;                                    // a chunk is being read, without the GIL

  void Read() {
    const MapFile& file = *Open->File;
    const Map& map = file.Contents();
    Spans.clear();
    Yielded = 0;
    std::size_t total = 0;
    std::size_t end = Next;
    for (; end < Numbers.size(); ++end) {
      std::size_t n = Numbers[end];
      if (!DataWithinFile(map, n, file.Length())) {
        // A bad tag in first place raises at once; a later one ends the chunk, so the tags before
        // it are still handed out. Next stays on the bad tag, so asking again raises again.
        if (end == Next) throw NotWithinFile(map, n, file.Length());
        break;  // raised when it is reached
      }
      auto size = static_cast<std::size_t>(map.Objects.Size[n]);
      // The first tag is taken whatever its size, so one bigger than the limit gets a chunk to
      // itself. With sizes 600000, 400000 and 100000 the first two make 1000000 bytes; the third
      // would make 1100000, over 1048576, and starts the next chunk.
      if (end > Next && total + size > kChunkBytes) break;
      Spans.emplace_back(total, size);
      total += size;
    }
    py::object bytes = py::reinterpret_steal<py::object>(
        PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(total)));
    if (!bytes) throw py::error_already_set();
    auto* base = reinterpret_cast<std::uint8_t*>(PyBytes_AS_STRING(bytes.ptr()));
    {
      // The bytes object is filled while nothing else refers to it; the memoryview that exposes it
      // is made afterwards. Numbers, Spans and Next are read here without the GIL, which holds
      // because Take() refuses other callers while Reading is set.
      py::gil_scoped_release release;
      // Tags that lie one after the other in the file are read in one go.
      for (std::size_t k = 0; k < Spans.size();) {
        std::int64_t from = FileOffsetOf(map, Numbers[Next + k]);
        std::size_t length = Spans[k].second;
        std::size_t last = k + 1;
        // Spans are packed in the same order, so neighbours in the file are neighbours in the
        // chunk as well. A tag at 1000 of 200 bytes followed by one at 1200 of 50 becomes one read
        // of 250 bytes; had the second begun at 1256, it would be a read of its own.
        while (last < Spans.size() && FileOffsetOf(map, Numbers[Next + last]) ==
                                          from + static_cast<std::int64_t>(length)) {
          length += Spans[last++].second;
        }
        if (length > 0) file.ReadAt(from, base + Spans[k].first, length);
        k = last;
      }
    }
    // The memoryview keeps the bytes object alive, and so does each slice taken from it.
    Chunk = py::reinterpret_steal<py::object>(PyMemoryView_FromObject(bytes.ptr()));
    if (!Chunk) throw py::error_already_set();
  }

  py::object Take() {
    // Another thread's next() while this one reads would find the chunk half made: refused,
    // as a generator running already is.
    if (Reading) throw py::value_error("iter_data: already reading on another thread");
    // Also true on the first call, when both are 0 and Next does not move. After the last tag it
    // stays true, so further calls raise StopIteration again.
    if (Yielded == Spans.size()) {
      Next += Spans.size();
      Spans.clear();
      Yielded = 0;
      // Dropped before the next chunk is allocated, so the old one is freed by then unless a
      // memoryview handed out still uses it.
      Chunk = py::object();
      if (Next >= Numbers.size()) throw py::stop_iteration();
      Reading = true;
      try {
        Read();
      } catch (...) {
        // Without this a failed read would leave the iterator refusing every later call as already
        // reading.
        Reading = false;
        throw;
      }
      Reading = false;
    }
    std::size_t k = Yielded++;
    // Slicing a memoryview copies nothing. It does hold the whole chunk, so keeping one small
    // tag's view keeps its neighbours' bytes in memory too.
    py::object data = py::reinterpret_steal<py::object>(
        PySequence_GetSlice(Chunk.ptr(), static_cast<Py_ssize_t>(Spans[k].first),
                            static_cast<Py_ssize_t>(Spans[k].first + Spans[k].second)));
    if (!data) throw py::error_already_set();
    // A Tag the caller gave comes back as the same object; a number gets a new Tag. IterData has
    // set Tags whenever this can need it.
    py::object tag =
        Given.empty() || Given[Next + k].is_none() ? (*Tags)(Numbers[Next + k]) : Given[Next + k];
    return py::make_tuple(tag, data);
  }
};

// The table as the module's Map, read through the open file's own stream.
const MapPtr& ContentsOf(const py::handle& self) {
  PyMapFile& file = Python::Self<PyMapFile>(self);
  if (!file.Contents) {
    // A copy of the pointer, so a close() on another thread while the GIL is released below leaves
    // the file in place until the Map is made.
    OpenMapPtr open = OpenOf(self);
    MapPtr made;
    {
      // The inner block ends before Contents is looked at again, so that test and the assignment
      // both run with the GIL held.
      py::gil_scoped_release release;
      open->File->CheckUnchanged();
      std::unique_ptr<Stream> stream = open->File->OpenStream();
      made = ReadThrough(*stream, file.Path);
    }
    // Another thread may have made it meanwhile: the first one made stays.
    if (!file.Contents) file.Contents = std::move(made);
  }
  return file.Contents;
}

DataIterator IterData(const py::handle& self, const py::handle& tags) {
  DataIterator it;
  it.Open = OpenOf(self);
  const MapFile& file = *it.Open->File;
  if (tags.is_none()) {
    // The whole table: numbers 0 to count - 1, with Given left empty.
    it.Numbers.resize(file.TagCount());
    for (std::size_t i = 0; i < it.Numbers.size(); ++i) it.Numbers[i] = i;
  } else {
    // str and bytes are iterable as well, and bytes yield ints: b"\x01" would otherwise be taken
    // as a request for tag 1.
    if (PyUnicode_Check(tags.ptr()) || PyBytes_Check(tags.ptr()) ||
        !py::isinstance<py::iterable>(tags)) {
      throw py::type_error("tags must be an iterable of Tags or tag numbers, or None, not " +
                           TypeName(tags));
    }
    // The iterable is run to its end here, so a wrong tag is reported by iter_data() itself,
    // before any data is read, and a generator must be finite.
    for (const py::handle& tag : tags) {
      it.Numbers.push_back(NumberOf(file, tag, "a tag of tags"));
      bool isTag = PyObject_IsInstance(tag.ptr(), TheTypes().Tag.Type().ptr()) == 1;
      it.Given.push_back(isTag ? py::reinterpret_borrow<py::object>(tag) : py::object(py::none()));
    }
  }
  // When every item is a Tag no maker is needed, and the table is not read a second time for one.
  // For [3, tag] Given is [None, tag], so the maker is made.
  bool needsTags = it.Given.empty() || std::any_of(it.Given.begin(), it.Given.end(),
                                                   [](const py::object& t) { return t.is_none(); });
  // An empty iterable leaves Given empty too, and there is then nothing to make Tags for.
  if (needsTags && !it.Numbers.empty()) it.Tags.emplace(ContentsOf(self));
  return it;
}

// The arguments of a call by name, as Python itself checks them: at least `required` of
// `names` given, by place or by name, and no other; those not given are empty. So a wrong call
// is told in Python's words, naming the parameter, not in pybind11's.
std::vector<py::object> Arguments(const char* function, std::initializer_list<const char*> names,
                                  std::size_t required, const py::args& args,
                                  const py::kwargs& kwargs) {
  std::vector<const char*> known(names);
  if (args.size() > known.size()) {
    throw py::type_error(std::string(function) + "() takes at most " +
                         std::to_string(known.size()) + " arguments (" +
                         std::to_string(args.size()) + " given)");
  }
  // A null object marks an argument not given, which differs from None: None counts as given and
  // goes on to the argument's own check.
  std::vector<py::object> values(known.size());
  for (std::size_t i = 0; i < args.size(); ++i) values[i] = args[i];
  for (const auto& [key, value] : kwargs) {
    std::string name = py::str(key);
    auto at = std::find_if(known.begin(), known.end(), [&](const char* k) { return name == k; });
    if (at == known.end()) {
      throw py::type_error(std::string(function) + "() got an unexpected keyword argument '" +
                           name + "'");
    }
    auto slot = static_cast<std::size_t>(at - known.begin());
    // Arguments by place were filled in first, so a slot already set means the name repeats one:
    // MapFile(a, path=b) ends here.
    if (values[slot]) {
      throw py::type_error(std::string(function) + "() got multiple values for argument '" + name +
                           "'");
    }
    values[slot] = py::reinterpret_borrow<py::object>(value);
  }
  for (std::size_t i = 0; i < known.size(); ++i) {
    if (values[i]) continue;
    // The required names come first in the list. An optional one not given stays null, and the
    // caller puts in its default.
    if (i < required) {
      throw py::type_error(std::string(function) + "() missing required argument '" + known[i] +
                           "'");
    }
  }
  return values;
}

py::object FromBytes(const py::handle& data, const py::handle& path) {
  // Checked before the buffer is exported, so a wrong path leaves `data` untouched.
  std::string name = PathArgument(path, "path");
  auto open = std::make_shared<OpenMap>();
  if (PyObject_GetBuffer(data.ptr(), &open->View, PyBUF_SIMPLE) != 0) {
    PyErr_Clear();
    throw py::type_error("data must be a contiguous bytes-like object, not " + TypeName(data));
  }
  // Set before parsing: if that throws, `open` is destroyed after the GIL is back and its
  // destructor releases the export.
  open->HoldsView = true;
  {
    py::gil_scoped_release release;
    open->File.emplace(MapFile::FromBytes(static_cast<const std::uint8_t*>(open->View.buf),
                                          static_cast<std::size_t>(open->View.len), name));
  }
  return py::cast(PyMapFile{std::move(open), name, nullptr});
}

}  // namespace

std::size_t TagNumberOf(const MapFile& file, const py::handle& tag, const char* what) {
  return NumberOf(file, tag, what);
}

OpenMapPtr OpenSource(const py::handle& source, const char* what) {
  // Returns a share of the MapFile's own open map, so the caller can go on using it after a
  // close(); a path gets an open map of its own.
  if (py::isinstance<PyMapFile>(source)) return OpenOf(source);
  return OpenPath(PathArgument(source, what, true));
}

py::bytes TagData(const OpenMapPtr& open, const py::handle& tag, const char* what) {
  const MapFile& file = *open->File;
  std::size_t n = NumberOf(file, tag, what);
  const Map& map = file.Contents();
  if (!DataWithinFile(map, n, file.Length())) throw NotWithinFile(map, n, file.Length());
  auto size = static_cast<Py_ssize_t>(map.Objects.Size[n]);
  // Python's own allocation: MemoryError when it fails, and the data is read into it.
  py::bytes bytes = py::reinterpret_steal<py::bytes>(PyBytes_FromStringAndSize(nullptr, size));
  if (!bytes) throw py::error_already_set();
  auto* into = reinterpret_cast<std::uint8_t*>(PyBytes_AS_STRING(bytes.ptr()));
  {
    py::gil_scoped_release release;
    ReadTagDataInto(file, n, 0, into, static_cast<std::size_t>(size));
  }
  return bytes;
}

void BindMapFile(py::module_& m) {
  // Has no constructor for Python: instances come from _iter_data, and Self turns away one made by
  // __new__ alone.
  py::class_<DataIterator>(m, "DataIterator",
                           "The (tag, data) pairs of MapFile.iter_data(), read a chunk at a time.")
      .def(
          "__iter__", [](py::object self) { return self; }, "__iter__(self, /)\n--\n\nItself.")
      .def(
          "__next__",
          [](const py::object& self) { return Python::Self<DataIterator>(self).Take(); },
          "__next__(self, /)\n--\n\nThe next tag and a memoryview of its data.");

  py::class_<PyMapFile>(
      m, "MapFile",
      "MapFile(path: str | bytes | os.PathLike[str] | os.PathLike[bytes])\n--\n\n"
      "A map opened once, read-only, its table read once: its tags' data, checks, layout and "
      "extraction then read the same open file, which must stay the file the table was read "
      "from (else MapChangedError). A context manager: leaving the block closes it.")
      .def(py::init([](const py::args& args, const py::kwargs& kwargs) {
             // Taking the raw args and kwargs leaves the checking to Arguments, so pybind11's
             // overload message does not appear for a wrong call.
             std::vector<py::object> given = Arguments("MapFile", {"path"}, 1, args, kwargs);
             std::string bytes = PathArgument(given[0], "path");
             return PyMapFile{OpenPath(bytes), bytes, nullptr};
           }),
           "__init__(self, /, path)\n--\n\nOpens the map at `path` (str, bytes or os.PathLike) "
           "read-only and reads its table.")
      .def_static(
          "from_bytes",
          [](const py::args& args, const py::kwargs& kwargs) {
            std::vector<py::object> given =
                Arguments("from_bytes", {"data", "path"}, 1, args, kwargs);
            return FromBytes(given[0], given[1] ? given[1] : py::str(""));
          },
          "from_bytes(data, path='')\n--\n\nA MapFile over a map held in memory (any "
          "contiguous bytes-like object), read in place with no copy and held for as "
          "long as the MapFile is open; `path` only names it in messages.")
      .def_property_readonly(
          "map", [](const py::object& self) { return ContentsOf(self); },
          "map: the table of contents as a quorvel.Map, made the first time it is asked for.")
      .def_property_readonly(
          "path", [](const py::object& self) { return FsText(Python::Self<PyMapFile>(self).Path); },
          "path: the path opened (or the name from_bytes was given).")
      .def_property_readonly(
          "closed", [](const py::object& self) { return !Python::Self<PyMapFile>(self).Open; },
          "closed: whether close() was called.")
      .def(
          "__len__", [](const py::object& self) { return OpenOf(self)->File->TagCount(); },
          "__len__(self, /)\n--\n\nThe number of tags.")
      .def(
          "_read_data",
          [](const py::object& self, const py::object& tag) {
            return TagData(OpenOf(self), tag, "tag");
          },
          py::arg("tag"), "_read_data(self, tag, /)\n--\n\nSee MapFile.read_data.")
      .def(
          "_read_into",
          [](const py::object& self, const py::object& tag, const py::object& buffer,
             const py::object& offset) { return ReadInto(OpenOf(self), tag, buffer, offset); },
          py::arg("tag"), py::arg("buffer"), py::arg("offset") = 0,
          "_read_into(self, tag, buffer, offset, /)\n--\n\nSee MapFile.read_into.")
      .def("_iter_data", &IterData, py::arg("tags") = py::none(),
           "_iter_data(self, tags, /)\n--\n\nSee MapFile.iter_data.")
      .def(
          "close", [](const py::object& self) { Python::Self<PyMapFile>(self).Open.reset(); },
          "close(self, /)\n--\n\nCloses the file (a call still reading it on another thread "
          "keeps it until it ends); a .map made before stays.")
      .def(
          "__enter__", [](py::object self) { return self; },
          "__enter__(self, /)\n--\n\nThe MapFile itself.")
      .def(
          "__exit__",
          [](const py::object& self, const py::args&) {
            // The lambda returns nothing, so Python gets None and an exception leaving the with
            // block goes on. Resetting a null pointer does nothing, so a close() inside the block
            // does no harm.
            Python::Self<PyMapFile>(self).Open.reset();
          },
          "__exit__(self, /, *exception)\n--\n\nCloses the MapFile.")
      .def(
          "__repr__",
          [](const py::object& self) {
            const PyMapFile& file = Python::Self<PyMapFile>(self);
            // Looks at Open itself rather than through OpenOf, which would make repr of a closed
            // MapFile raise.
            std::string state = file.Open ? std::to_string(file.Open->File->TagCount()) + " tags"
                                          : std::string("closed");
            return "<quorvel.MapFile " + py::repr(FsText(file.Path)).cast<std::string>() + ": " +
                   state + ">";
          },
          "__repr__(self, /)\n--\n\nThe path and the number of tags.");
}

}  // namespace python
}  // namespace Quorvel
