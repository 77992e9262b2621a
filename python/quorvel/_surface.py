"""The Pythonic side of the package: Map's len(), iteration, tag() and context manager, the
tag table as numpy and pandas, frame() over many maps, and the signatures help() and inspect
show. Imports nothing at import time but what the package has already: inspect, numpy and
pandas only when they are used."""

import os as _os

# The most threads a call over many maps starts by default: past it, more threads only
# contend for the disk and the memory bus.
MAX_DEFAULT_THREADS = 16


def default_threads():
    """The processors this process may run on (os.sched_getaffinity), at most 16."""
    try:
        available = len(_os.sched_getaffinity(0))
    except AttributeError:  # not on every platform
        available = _os.cpu_count() or 1
    return max(1, min(available, MAX_DEFAULT_THREADS))


def _needs(module, feature):
    """Imports `module`, or raises ImportError saying which extra to install."""
    import importlib

    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(
            f"{feature} needs {module}, which is not installed: pip install 'quorvel[{module}]' "
            f"(or pip install {module})",
            name=module,
        ) from error


# The table's columns, in a frame's order, with their numpy types: the int32 fields stay int32.
_COLUMNS = (
    ("Number", "int64"),
    ("Class", "object"),
    ("Identifier", "int32"),
    ("Offset", "int32"),
    ("Size", "int32"),
    ("FileOffset", "int64"),
    ("Name", "object"),
)


def _arrays(m, np):
    """The seven columns of Map `m` as numpy arrays, keyed by name; the ints share the Map's
    memory where they are its own."""
    o = m.Objects
    count = len(o)
    offsets = np.frombuffer(o.Offset, dtype=np.int32)
    # FileOffset = Offset - SecondaryMagic in 32-bit two's complement, as the library computes
    # it, then widened as a Tag holds it.
    file_offsets = (offsets.view(np.uint32) - np.uint32(m.SecondaryMagic & 0xFFFFFFFF)).view(np.int32)
    classes = np.empty(count, dtype=object)
    o.Class._fill(classes)
    names = np.empty(count, dtype=object)
    o.Name._fill(names)
    # The ints copied, 4 bytes a tag: an array of the caller's own, writable.
    return {
        "Number": np.arange(count, dtype=np.int64),
        "Class": classes,
        "Identifier": np.array(o.Identifier, dtype=np.int32),
        "Offset": offsets.copy(),
        "Size": np.array(o.Size, dtype=np.int32),
        "FileOffset": file_offsets.astype(np.int64),
        "Name": names,
    }


def to_numpy(self):
    """The tag table as a numpy structured array of one record per tag, with the fields
    Number (int64), Class (str), Identifier, Offset, Size (int32), FileOffset (int64) and Name
    (str, "" when absent). Needs numpy."""
    np = _needs("numpy", "Map.to_numpy()")
    arrays = _arrays(self, np)
    table = np.empty(len(arrays["Number"]), dtype=[(name, kind) for name, kind in _COLUMNS])
    for name, _ in _COLUMNS:
        table[name] = arrays[name]
    return table


def to_pandas(self):
    """The tag table as a pandas DataFrame, a row per tag, with the columns Number (int64),
    Class, Identifier, Offset, Size (int32), FileOffset (int64) and Name ("" when absent).
    Needs pandas (pip install 'quorvel[pandas]')."""
    pd = _needs("pandas", "Map.to_pandas()")
    np = _needs("numpy", "Map.to_pandas()")
    arrays = _arrays(self, np)
    # The arrays are the frame's own already: not copied again.
    return pd.DataFrame({name: arrays[name] for name, _ in _COLUMNS}, copy=False)


def frame(paths, threads=None):
    """One pandas DataFrame of the tags of every map of `paths` (read on `threads` threads;
    default: the processors this process may run on, at most 16), in the order of `paths`,
    with a Path column (the path as given, as str) before Map.to_pandas()'s columns. Raises
    the first error of a map that cannot be read. Needs pandas."""
    pd = _needs("pandas", "quorvel.frame()")
    np = _needs("numpy", "quorvel.frame()")
    import quorvel

    paths = list(quorvel._checked_paths(paths))
    threads = quorvel._checked_threads(threads)
    parts = {name: [] for name, _ in _COLUMNS}
    shown = []
    counts = []
    for path, m in zip(paths, quorvel.iter_many(paths, threads)):
        if isinstance(m, BaseException):
            raise m
        arrays = _arrays(m, np)
        for name, _ in _COLUMNS:
            parts[name].append(arrays[name])
        shown.append(_os.fsdecode(path))
        counts.append(len(arrays["Number"]))
    columns = {"Path": np.repeat(np.array(shown, dtype=object), counts)}
    for name, kind in _COLUMNS:
        columns[name] = np.concatenate(parts[name]) if parts[name] else np.empty(0, dtype=kind)
    return pd.DataFrame(columns, copy=False)


# ----- Map as a Python object: len(), iteration, lookup, a context manager.


def _len(self):
    """The number of tags."""
    return len(self.Objects)


def _iter(self):
    """The Tags in table order."""
    return iter(self.Objects)


def _tag(self, number=None, *, identifier=None, name=None):
    """The first Tag, in table order, with the tag `number`, the `identifier` and the `name`
    given (any of them, None for not asked; all must match); KeyError when none has them."""
    o = self.Objects
    asked = {key: value for key, value in (("number", number), ("identifier", identifier), ("name", name))
             if value is not None}
    if not asked:
        raise TypeError("tag() needs number, identifier or name")
    if number is not None:
        if isinstance(number, bool) or not isinstance(number, int):
            raise TypeError(f"number must be an int, not {type(number).__name__}")
        if not 0 <= number < len(o):
            raise KeyError(f"no tag number {number} ({len(o)} tags)")
        tag = o[number]
        if (identifier is not None and tag.Identifier != identifier) or (
            name is not None and (tag.Name or "") != name
        ):
            raise KeyError(_describe_asked(asked))
        return tag
    if identifier is not None:
        if isinstance(identifier, bool) or not isinstance(identifier, int):
            raise TypeError(f"identifier must be an int, not {type(identifier).__name__}")
        column, wanted, other = o.Identifier, identifier, name
    else:
        if not isinstance(name, str):
            raise TypeError(f"name must be a str, not {type(name).__name__}")
        column, wanted, other = o.Name, name, None
    start = 0
    while True:
        try:
            at = column.index(wanted, start)
        except ValueError:
            raise KeyError(_describe_asked(asked)) from None
        if other is None or o.Name[at] == other:
            return o[at]
        start = at + 1


def _describe_asked(asked):
    return "no tag with " + " and ".join(f"{key} {value!r}" for key, value in asked.items())


def _enter(self):
    """The Map itself: a Map holds no file, so leaving the block only ends the block."""
    return self


def _exit(self, *exception):
    """Nothing to close: the file was closed when the Map was read."""
    return None


# ----- Signatures: what help() and inspect.signature() show, with types.


class _Signature:
    """A class's signature, made on first use from `make(inspect)`: the package never imports
    inspect itself."""

    def __init__(self, make):
        self._make = make
        self._made = None

    def __get__(self, instance, owner=None):
        if self._made is None:
            import inspect

            self._made = self._make(inspect)
        return self._made


def _path_signature(inspect):
    path = str | bytes | _os.PathLike[str] | _os.PathLike[bytes]
    return inspect.Signature([inspect.Parameter("path", inspect.Parameter.POSITIONAL_OR_KEYWORD, annotation=path)])


def _annotate(function, returns, **parameters):
    """Gives a function of the package its types, as inspect shows them."""
    function.__annotations__ = {**parameters, "return": returns}


def install(package):
    """Adds the above to the package's Map, and types to its functions' signatures."""
    Map = package["Map"]
    MapFile = package["MapFile"]
    Path = str | bytes | _os.PathLike[str] | _os.PathLike[bytes]
    Source = Path | MapFile
    Paths = _collections_abc().Iterable[Path]
    Map.__len__ = _len
    Map.__iter__ = _iter
    Map.tag = _tag
    Map.__enter__ = _enter
    Map.__exit__ = _exit
    Map.to_numpy = to_numpy
    Map.to_pandas = to_pandas
    Map.__signature__ = _Signature(_path_signature)
    MapFile.__signature__ = _Signature(_path_signature)
    made_from_bytes = Map.from_bytes

    def from_bytes(data, path=""):
        """Reads a map held in memory (any bytes-like object, read in place, without the GIL);
        `path` is only stored."""
        return made_from_bytes(data, path)

    from_bytes.__annotations__ = {"data": "collections.abc.Buffer", "path": Path, "return": Map}
    Map.from_bytes = staticmethod(from_bytes)

    read = Map.__init__

    def __init__(self, path):
        """Reads the map at `path` (str, bytes or os.PathLike), opened read-only; never creates
        a file. A Map is read once: TypeError on one already read."""
        try:
            Map.FilePath.fget(self)
        except TypeError:  # never read: read it now
            return read(self, path)
        raise TypeError("this Map is read already: quorvel.Map(path) reads another")

    __init__.__annotations__ = {"path": Path, "return": None}
    Map.__init__ = __init__

    Tag, Finding, Layout, Extraction = (package[n] for n in ("Tag", "Finding", "Layout", "Extraction"))
    names = _collections_abc().Iterable[str]
    _annotate(_tag, Tag, number=int | None, identifier=int | None, name=str | None)
    _annotate(_len, int)
    _annotate(to_numpy, "numpy.ndarray")
    _annotate(to_pandas, "pandas.DataFrame")
    _annotate(frame, "pandas.DataFrame", paths=Paths, threads=int | None)
    _annotate(package["check"], list[Finding], source=Source, select=str | names | None, ignore=str | names | None,
              max_per_check=int)
    _annotate(package["check_many"], list[list[Finding]], paths=Paths, threads=int | None,
              select=str | names | None, ignore=str | names | None, max_per_check=int)
    _annotate(package["layout"], Layout, source=Source)
    _annotate(package["layout_many"], list[Layout | Exception], paths=Paths, threads=int | None)
    _annotate(package["layout_svg"], str, source=Source)
    _annotate(package["read_data"], bytes, path=Source, tag=Tag | int)
    _annotate(package["extract"], Extraction, path=Source, folder=Path, classes=str | names | None, name=str | None,
              id=int | str | None, force=bool, tags=_collections_abc().Iterable[Tag | int] | None,
              progress=_collections_abc().Callable[[int, int, int], object] | None)
    _annotate(package["read_many"], list[Map | Exception], paths=Paths, jobs=int | None)
    _annotate(package["iter_many"], _collections_abc().Iterator[Map | Exception], paths=Paths, jobs=int | None)
    _annotate(package["report"], None, source=Source, out=Path | object)
    methods = {"read_data": (bytes, dict(tag=Tag | int)),
               "read_into": (int, dict(tag=Tag | int, buffer=object, offset=int)),
               "iter_data": (_collections_abc().Iterator[tuple[Tag, memoryview]],
                             dict(tags=_collections_abc().Iterable[Tag | int] | None)),
               "layout": (Layout, {})}
    for method, (returns, parameters) in methods.items():
        function = getattr(MapFile, method, None)
        if callable(function) and hasattr(function, "__code__"):
            _annotate(function, returns, **parameters)
    select = getattr(Map.select, "__func__", Map.select)
    _annotate(select, list[Tag] | list[int] | object, classes=str | names | None, name=str | None,
              id=int | str | _collections_abc().Iterable[int | str] | None, as_numbers=bool, mask=bool)
    _annotate(MapFile.check, list[Finding], select=str | names | None, ignore=str | names | None,
              max_per_check=int)
    _annotate(MapFile.extract, Extraction, folder=Path, classes=str | names | None, name=str | None,
              id=int | str | None, force=bool, tags=_collections_abc().Iterable[Tag | int] | None,
              progress=_collections_abc().Callable[[int, int, int], object] | None)
    _annotate(_iter, _collections_abc().Iterator[Tag])
    _annotate(_enter, Map)
    _annotate(_exit, None, exception=object)

    # The compiled methods, whose signatures inspect shows without types: each under a Python
    # method of its name, with its docstring and types, that calls it.
    _typed(Map, "to_dict", _no_value, dict[str, object])
    _typed(MapFile, "close", _no_value, None)
    _typed(MapFile, "__enter__", _no_value, MapFile)
    opened = MapFile.__init__

    def open_file(self, *args, **kwargs):
        """Opens the map at `path` (str, bytes or os.PathLike), read-only, and reads its table.
        A MapFile is opened once: TypeError on one opened already."""
        try:
            MapFile.path.fget(self)
        except TypeError:  # never opened: open it now
            return opened(self, *args, **kwargs)
        raise TypeError("this MapFile was opened already: quorvel.MapFile(path) opens another")

    open_file.__name__ = "__init__"
    open_file.__qualname__ = "MapFile.__init__"
    MapFile.__init__ = open_file
    made_file_from_bytes = MapFile.from_bytes

    def file_from_bytes(data, path=""):
        """Opens a map held in memory (any contiguous bytes-like object), read in place: the
        buffer is held, unchanged in size, until the MapFile is closed. `path` is only stored."""
        return made_file_from_bytes(data, path)

    file_from_bytes.__name__ = file_from_bytes.__qualname__ = "from_bytes"
    file_from_bytes.__annotations__ = {"data": "collections.abc.Buffer", "path": Path, "return": MapFile}
    MapFile.from_bytes = staticmethod(file_from_bytes)
    index = int
    table = package["MapObjectInfo"]
    _annotate(table.count, index, value=object)
    _annotate(table.index, index, value=object, start=index, stop=index | None)
    for cls, value in (("IntColumn", "int"), ("StrColumn", "str"), ("BytesColumn", "bytes"),
                       ("RegionList", "quorvel.Region")):
        _typed(package[cls], "tolist", _no_value, f"list[{value}]")
        _typed(package[cls], "count", _one_value, index, value=object)
        if cls == "RegionList":
            _typed(package[cls], "index", _one_value, index, value=object)
        else:
            _typed(package[cls], "index", _value_between, index, value=object, start=index,
                   stop=index | None)


def install_late(package):
    """Types for what the package defines after install(): diff() and hashes()."""
    Path = str | bytes | _os.PathLike[str] | _os.PathLike[bytes]
    Source = Path | package["MapFile"]
    threads = int | None
    _annotate(package["diff"], "quorvel.MapDiff", a=Source, b=Source, data=bool, key=str | None, stat=bool,
              threads=threads)
    for cls in (package["Map"], package["MapFile"]):
        _annotate(cls.hashes, list[bytes | None], threads=threads)


def _typed(cls, name, make, returns, **parameters):
    """Puts compiled method `name` of `cls` under the Python method make(compiled) with the
    types given."""
    compiled = getattr(cls, name)
    method = make(compiled)
    method.__name__ = name
    method.__qualname__ = f"{cls.__name__}.{name}"
    method.__doc__ = compiled.__doc__
    _annotate(method, returns, **parameters)
    setattr(cls, name, method)


def _no_value(compiled):
    def method(self):
        return compiled(self)

    return method


def _one_value(compiled):
    def method(self, value):
        return compiled(self, value)

    return method


def _value_between(compiled):
    def method(self, value, start=0, stop=None):
        return compiled(self, value, start, stop)

    return method


def _collections_abc():
    import collections.abc

    return collections.abc
