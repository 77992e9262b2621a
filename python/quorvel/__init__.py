"""Reads the table of contents of map files: header, index header, magics and tag table.

    import quorvel
    m = quorvel.Map("level.map")
    for tag in m.Objects:
        print(tag.Number, tag.Class, tag.Name)

The names are the library's own (Header.IndexOffset, Objects.Identifier, ...), as in the
tool's JSON and CSV. Maps are only ever read.
"""

import collections as _collections
import collections.abc as _collections_abc
import errno as _errno
import itertools as _itertools
import os as _os
import stat as _stat

from . import _describe, _quorvel
from ._quorvel import (
    BytesColumn,
    IntColumn,
    Map,
    MapFile,
    MapHeaderInfo,
    MapIndexHeaderInfo,
    MapObjectInfo,
    RegionList,
    StrColumn,
)

__version__ = _quorvel.__version__

__all__ = [
    "ArrayCreationError",
    "BytesColumn",
    "CHECKS",
    "DataNotWithinFileError",
    "EndOfStreamError",
    "Error",
    "ExtractFailure",
    "Extracted",
    "ExtractOutcome",
    "Extraction",
    "Finding",
    "Gap",
    "IntColumn",
    "Layout",
    "Map",
    "MapChangedError",
    "MapFile",
    "MapHeaderInfo",
    "MapIndexHeaderInfo",
    "ManifestLine",
    "MapObjectInfo",
    "MismatchError",
    "NotSeekableError",
    "OpenError",
    "OutOfRangeError",
    "Overlap",
    "PlaceError",
    "ReadError",
    "Region",
    "RegionList",
    "Side",
    "StrColumn",
    "Tag",
    "TagNumberError",
    "check",
    "check_many",
    "extract",
    "iter_many",
    "layout",
    "layout_many",
    "layout_svg",
    "read_data",
    "read_many",
    "report",
]

# The results' types, made from the library's own descriptions of them: their fields are the
# tool's JSON keys in the tool's order, so that r._asdict() equals the tool's object for the same
# map (None where it has null).
class _Results(dict):
    """The results' namedtuple types by name, each made when first asked for (by the compiled
    layer as it makes a value, by quorvel.Region, by pickle): a program uses a few of them, and
    making them all would take most of the package's import."""

    def __missing__(self, name):
        if name == "Extraction":
            made = _collections.namedtuple("Extraction", ["Written", "Failed"], module=__name__)
            made.__doc__ = """What extract() did: the files written (ManifestLines) and the tags it
did not write (ExtractOutcomes, with the reason), in table order."""
        elif name in _describe.ALIASES:  # their names before they were the descriptions'
            made = self[_describe.ALIASES[name]]
        elif name in _describe.NAMEDTUPLES:
            made = _describe.namedtuple(_quorvel._description(name))
        else:
            raise KeyError(name)
        # Two threads may make one at once: the first kept is the one type of that name.
        return self.setdefault(name, made)


_RESULTS = _Results()
# Made now: the functions' signatures name them.
Tag = _RESULTS["Tag"]
Finding = _RESULTS["Finding"]
Layout = _RESULTS["Layout"]
Extraction = _RESULTS["Extraction"]
# The rest (quorvel.Region, quorvel.Extracted, ...) on first use.
_MADE_ON_USE = frozenset((*_describe.NAMEDTUPLES, *_describe.ALIASES))


def __getattr__(name):
    if name in _MADE_ON_USE:
        made = globals()[name] = _RESULTS[name]
        return made
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


class Error(Exception):
    """A map could not be read. `path` names the file, `offset` the byte where it broke (None
    where nothing had been read yet); str() is the whole message."""

    def __init__(self, message, path=None, offset=None):
        Exception.__init__(self, message)
        self.message = message
        self.path = path
        self.offset = offset

    def __str__(self):
        return self.message

    def __reduce__(self):
        # The class and every value, so that an error crosses a process pool whole.
        return (type(self), (self.message, self.path, self.offset))


# OpenError and ReadError joined with each OSError subclass an errno maps to are their
# attributes (quorvel.OpenError.FileNotFoundError, ...), so that both `except quorvel.OpenError`
# and `except FileNotFoundError` catch one, and pickle finds its class. Each is made when first
# asked for, and kept.
_JOINS_OS_ERRORS = ()  # OpenError and ReadError, once they are made
_OS_CLASSES = {}
_JOINED = {}


def _os_classes():
    """The OSError subclasses an errno maps to, by name."""
    if not _OS_CLASSES:
        made = {type(OSError(code, "")) for code in _errno.errorcode} - {OSError}
        _OS_CLASSES.update((cls.__name__, cls) for cls in made)
    return _OS_CLASSES


class _JoinsOSErrors(type):
    """The class of the errors that are also OSErrors: OpenError.FileNotFoundError and the
    like are made on first use."""

    def __getattr__(cls, name):
        if cls not in _JOINS_OS_ERRORS or name not in _os_classes():
            raise AttributeError(f"type object {cls.__name__!r} has no attribute {name!r}")
        made = type(name, (cls, _os_classes()[name]), {"__module__": __name__, "__doc__": cls.__doc__})
        made.__qualname__ = f"{cls.__name__}.{name}"
        # Two threads may make one at once: the first kept is the one class of that name.
        made = _JOINED.setdefault((cls, name), made)
        setattr(cls, name, made)
        return made

    def __dir__(cls):
        names = type.__dir__(cls)
        return sorted({*names, *_os_classes()}) if cls in _JOINS_OS_ERRORS else names


class _SystemError(Error, OSError, metaclass=_JoinsOSErrors):
    """An Error that is also an OSError, with the system's errno."""

    def __init__(self, message, path=None, offset=None, errno=None):
        OSError.__init__(self, errno, _os.strerror(errno) if errno else message, path)
        Error.__init__(self, message, path, offset)

    def __reduce__(self):
        return (type(self), (self.message, self.path, self.offset, self.errno))


class OpenError(_SystemError):
    """The file could not be opened for reading. Also the OSError subclass its errno calls for:
    a missing map is a FileNotFoundError."""


class ReadError(_SystemError):
    """The system failed a read."""


class OutOfRangeError(Error):
    """A position from the file is negative."""


class EndOfStreamError(Error, EOFError):
    """A read needs bytes past the end of the file."""


class ArrayCreationError(Error):
    """The tag count is negative, or memory ran out building the tag table."""


class NotSeekableError(Error):
    """The path is not a regular file (a pipe, a device)."""


class DataNotWithinFileError(Error):
    """A tag's data is not within the file (a negative size, or bytes outside it); `offset` is
    the tag's FileOffset."""


class PlaceError(Error):
    """extract() could not make or open its output folder; `path` names it."""


class MapChangedError(Error):
    """The file under a MapFile is no longer the one its table was read from (another file at
    its path, or its size or modification time changed): nothing was read."""


class TagNumberError(Error, IndexError):
    """A tag number past the end of the table."""


class MismatchError(Error, ValueError):
    """Things given together that do not belong together: a Tag of another map, say."""


_KINDS = {
    cls.__name__: cls
    for cls in (
        Error,
        OpenError,
        ReadError,
        OutOfRangeError,
        EndOfStreamError,
        ArrayCreationError,
        NotSeekableError,
        DataNotWithinFileError,
        PlaceError,
        MapChangedError,
        TagNumberError,
        MismatchError,
    )
}
_JOINS_OS_ERRORS = (OpenError, ReadError)


def _with_os_class(cls, code):
    """`cls` joined with the OSError subclass of `code` (FileNotFoundError for ENOENT, ...)."""
    return getattr(cls, type(OSError(code, "")).__name__, cls)


def _make_error(kind, message, path, offset, errno):
    cls = _KINDS[kind]
    if issubclass(cls, _SystemError):
        cls = _with_os_class(cls, errno or _errno.EIO)
        return cls(message, path, offset, errno)
    return cls(message, path, offset)


_quorvel._set_types(_make_error, _RESULTS)


def check(source, select=None, ignore=None, max_per_check=100):
    """The findings of `quorvel check` for a map, in the tool's order: `source` is a path (str,
    bytes or os.PathLike) or a MapFile (for a map in memory: MapFile.from_bytes(data)).
    `select` and `ignore` (a check's name or an iterable of them; see CHECKS) and
    `max_per_check` (0: no cap; 100 by default, as the library's and the tool's) are the tool's
    --select, --ignore and --max-per-check. Raises ValueError, with the names, for a name that
    is not a check's, the quorvel.Error of a map that cannot be read at all, and
    KeyboardInterrupt on Ctrl-C."""
    return _quorvel._check(source, select, ignore, max_per_check, False)


def layout(source):
    """What `quorvel layout` shows of a map (a path or a MapFile): a Layout of its regions,
    gaps and overlaps. Stops with KeyboardInterrupt on Ctrl-C."""
    return _quorvel._layout(source)


def layout_svg(source):
    """The picture `quorvel layout --format svg` draws of a map (a path or a MapFile): the same
    text, made by the same writer."""
    return _quorvel._layout_svg(source)


def _checked_threads(threads):
    if threads is None:
        return _default_jobs()
    if isinstance(threads, bool) or not isinstance(threads, int):
        raise TypeError(f"threads must be a positive int or None, not {type(threads).__name__}")
    if threads < 1:
        raise ValueError(f"threads must be at least 1, not {threads}")
    return threads


def _over_many(call, paths, threads):
    """call(path) for each of `paths`, on `threads` threads (the library works without the
    GIL), in the order of `paths`."""
    from concurrent.futures import ThreadPoolExecutor

    paths = list(_checked_paths(paths))
    threads = _checked_threads(threads)
    if threads == 1 or len(paths) < 2:
        return [call(path) for path in paths]
    pool = ThreadPoolExecutor(max_workers=min(threads, len(paths)))
    try:
        return list(pool.map(call, paths))
    finally:
        # On Ctrl-C, the maps not yet begun are dropped; those begun end soon after.
        pool.shutdown(wait=True, cancel_futures=True)


def check_many(paths, threads=None, select=None, ignore=None, max_per_check=100):
    """check() for each map of `paths`, on `threads` threads (default: the processors this
    process may run on), as `quorvel check` runs over many maps: a list of each map's findings,
    in the order of `paths`, an unreadable map's being its one `unreadable` finding (its
    message and offset the error's) as the tool lists it. Raises for a wrong argument before
    any map is read."""
    _quorvel._check_options(select, ignore, max_per_check)  # once, before any map is read
    return _over_many(lambda path: _quorvel._check(path, select, ignore, max_per_check, True), paths, threads)


def _layout_or_error(path):
    try:
        return _quorvel._layout(path)
    except Error as error:  # one map's failure is its outcome, never the others'
        return error.with_traceback(None)


def layout_many(paths, threads=None):
    """layout() for each map of `paths`, on `threads` threads: a list in the order of
    `paths`, of a Layout, or for a map that cannot be read, the quorvel.Error it raised."""
    return _over_many(_layout_or_error, paths, threads)


def report(source, out):
    """Writes the page `quorvel report` makes of a map (a path or a MapFile): the same bytes. `out` is a binary file (anything with write(bytes)), or a path, whose file is
    replaced whole once the page is written, as the tool replaces it: the page goes to a new
    file beside it first, which is removed when anything fails. A path that is the map itself,
    or that names something other than a file, is a PlaceError, and nothing is written.
    A map whose table cannot be read gets the page the tool writes of it (the error, and what
    could be read before it), written as any page is, and then its quorvel.Error is raised; a
    map that cannot be opened (OpenError) gets no page."""
    if hasattr(out, "write"):
        unreadable = _quorvel._report(source, out.write)
        if unreadable is not None:
            raise unreadable
        return
    if not isinstance(out, (str, bytes, _os.PathLike)):
        raise TypeError(f"out must be a path or a binary file (with write()), not {type(out).__name__}")
    target = _os.fspath(out)
    try:
        there = _os.lstat(target)
    except FileNotFoundError:
        there = None
    if there is not None:
        if not (_stat.S_ISREG(there.st_mode) or _stat.S_ISLNK(there.st_mode)):
            raise PlaceError(f"{_os.fsdecode(target)}: is there and not a file", _os.fsdecode(target))
        if _is_the_map(source.path if isinstance(source, MapFile) else source, there):
            raise PlaceError(f"{_os.fsdecode(target)}: is the map itself; it is never written", _os.fsdecode(target))
    # Named as the tool names its temporaries, and made as it makes them (mode 0666 less the
    # umask), so that the page ends up as the tool's would.
    for _ in range(100):
        suffix = _os.urandom(8).hex()
        temporary = target + (b".quorvel-" + suffix.encode() if isinstance(target, bytes) else ".quorvel-" + suffix)
        try:
            descriptor = _os.open(temporary, _os.O_WRONLY | _os.O_CREAT | _os.O_EXCL | getattr(_os, "O_BINARY", 0), 0o666)
            break
        except FileExistsError:
            continue
    else:
        raise FileExistsError(_errno.EEXIST, "no temporary name was free", temporary)
    try:
        with open(descriptor, "wb", closefd=True) as file:
            unreadable = _quorvel._report(source, file.write)
        _os.replace(temporary, target)
    except BaseException:
        try:
            _os.unlink(temporary)
        except OSError:
            pass
        raise
    if unreadable is not None:
        raise unreadable


def _is_the_map(source, there):
    """Whether `there` (an output's lstat) is the map at `source`: a link to it is replaced, not
    followed, so it is not."""
    try:
        held = _os.stat(source)
    except (OSError, TypeError, ValueError):
        return False
    return (held.st_dev, held.st_ino) == (there.st_dev, there.st_ino)


def read_data(path, tag):
    """The data of a tag (a Tag of the map or a tag number) of the map at `path` (or of a
    MapFile), as bytes. Raises DataNotWithinFileError when the data is not within the file,
    TagNumberError (an IndexError) for no such tag, MismatchError (a ValueError) for a Tag of
    another map. Opens the map each time: MapFile.read_data reads many."""
    return _quorvel._read_data(path, tag)


def extract(path, folder, classes=None, name=None, id=None, force=False, *, tags=None, progress=None):
    """Writes the data of the tags that the filters select (as Map.select does) to files under
    `folder`, made when missing, exactly as `quorvel extract` does: the same paths, no link
    below the folder followed, no file replaced without `force`. `path` is a path or a MapFile.
    `tags` (Tags of the map or tag numbers) extracts those of them the filters take, in that
    order. `progress(done, total, bytes)`, when given, is told the tags done and the bytes
    written, at most ten times a second and once at the end. Returns an Extraction: the files
    written, and the tags not written with the reason. The GIL is released while it copies;
    Ctrl-C stops it between two files or blocks, with no partial file left, and the
    KeyboardInterrupt (as what `progress` raises) carries what was written as `.extraction`."""
    return _quorvel._extract(path, folder, classes, name, id, tags, force, progress)


def _map_file_check(self, select=None, ignore=None, max_per_check=100):
    """check() of this map, from the file already open."""
    return check(self, select, ignore, max_per_check)


def _map_file_layout(self):
    """layout() of this map, from the file already open."""
    return layout(self)


def _map_file_extract(self, folder, classes=None, name=None, id=None, force=False, *, tags=None, progress=None):
    """extract() of this map's tags, from the file already open."""
    return extract(self, folder, classes, name, id, force, tags=tags, progress=progress)


def _map_file_read_data(self, tag):
    """The data of `tag` (a Tag of this map, or a tag number) as bytes, read straight into them
    without the GIL. Raises DataNotWithinFileError when the data is not within the file,
    TagNumberError (an IndexError) for no such tag, MismatchError (a ValueError) for a Tag of
    another map, MapChangedError when the file changed, MemoryError when it does not fit."""
    return self._read_data(tag)


def _map_file_read_into(self, tag, buffer, offset=0):
    """Reads the data of `tag` into the writable `buffer` (a bytearray, memoryview, numpy
    array) from `offset` on, without the GIL; returns its length. ValueError when it does not
    fit; otherwise raises as read_data()."""
    return self._read_into(tag, buffer, offset)


def _map_file_iter_data(self, tags=None):
    """Yields (Tag, memoryview of its data) for each of `tags` (Tags of this map or tag
    numbers, in that order; every tag when None), read about a megabyte at a time without the
    GIL, tags that lie one after another in one read. A memoryview stays valid for as long as
    it is held. Raises as read_data() when it comes to a tag whose data cannot be read."""
    return self._iter_data(tags)


def _map_select(self, classes=None, name=None, id=None, *, as_numbers=False, mask=False):
    """The tags that `quorvel tags --class ... --name ... --id ...` shows, in table order: any
    of the class codes `classes` (a str or an iterable of str; "sky" finds "sky "), the shell
    wildcard `name` against the whole name, the identifier `id` (an int, or decimal or 0x
    text, or an iterable of them for any one of them). As Tags; as their numbers with
    `as_numbers`; with `mask`, as a numpy array of one bool per tag. Raises ValueError, with
    the library's words, for a class code or wildcard that can never match, and
    KeyboardInterrupt on Ctrl-C."""
    return self._select(classes, name, id, as_numbers, mask)


Map.select = _map_select
MapFile.read_data = _map_file_read_data
MapFile.read_into = _map_file_read_into
MapFile.iter_data = _map_file_iter_data
MapFile.check = _map_file_check
MapFile.layout = _map_file_layout
MapFile.extract = _map_file_extract

# Each check's name and severity ("error" or "warning"), in the documentation's order.
CHECKS = dict(_quorvel._checks())


def _default_jobs():
    return _surface.default_threads()


def _checked_jobs(jobs):
    if jobs is None:
        return _default_jobs()
    if isinstance(jobs, bool) or not isinstance(jobs, int):
        raise TypeError(f"jobs must be a positive int or None, not {type(jobs).__name__}")
    if jobs < 1:
        raise ValueError(f"jobs must be at least 1, not {jobs}")
    return jobs


def _checked_paths(paths):
    if isinstance(paths, (str, bytes, bytearray, memoryview, _os.PathLike)):
        raise TypeError("paths must be an iterable of paths, not one path")
    try:
        iter(paths)
    except TypeError:
        raise TypeError(f"paths must be an iterable of paths, not {type(paths).__name__}") from None
    return paths


def _read(path):
    """A Map, or whatever one path raised (a bad type or a NUL as much as a quorvel.Error),
    with no traceback, which would hold the worker's frames."""
    try:
        return Map(path)
    except Exception as error:  # one path's failure is its outcome, never the others'
        return error.with_traceback(None)


def read_many(paths, jobs=None):
    """Reads every map of `paths` on `jobs` threads (default: the processors this process may
    run on), the library reading without the GIL. Returns a list in the order of `paths`: a
    Map, or for a path that could not be read, the exception it raised (a quorvel.Error, or
    the ValueError or TypeError of a path that is none). Holds every map at once: iter_many()
    holds a few."""
    return list(iter_many(paths, jobs))


def iter_many(paths, jobs=None):
    """Reads the maps of `paths` as read_many() does, and yields each outcome in the order of
    `paths` as soon as it is read: at most about 2 x jobs maps are held at once, whatever the
    number of paths."""
    # The arguments checked at the call, not at the first next().
    return _iter_many(iter(_checked_paths(paths)), _checked_jobs(jobs))


def _iter_many(paths, jobs):
    from collections import deque
    from concurrent.futures import ThreadPoolExecutor

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        pending = deque()
        for path in paths:
            pending.append(pool.submit(_read, path))
            if len(pending) >= 2 * jobs:
                yield pending.popleft().result()
        while pending:
            yield pending.popleft().result()


def _contains(self, value):
    """Whether a value is in the sequence."""
    return any(v == value for v in self)


def _index(self, value, start=0, stop=None):
    """The first index of `value` between start and stop; ValueError when it is not there."""
    stop = len(self) if stop is None else stop
    for i in range(*slice(start, stop).indices(len(self))):
        if self[i] == value:
            return i
    raise ValueError(f"{value!r} is not in the column")


def _count(self, value):
    """How many times `value` is in the sequence."""
    return sum(1 for v in self if v == value)


def _reversed(self):
    """The values from the last to the first."""
    for i in range(len(self) - 1, -1, -1):
        yield self[i]


def _iter_in_chunks(self):
    """The values in table order: made in chunks growing to a few thousand, so that the first
    comes at once however long the column, and the rest at the speed of a list (the chunks
    are walked in C)."""
    length = len(self)
    starts = [0]
    while starts[-1] < length and len(starts) < 8:
        starts.append(starts[-1] + (64 << (len(starts) - 1)))
    ends = starts[1:] + list(range(starts[-1] + 8192, length, 8192)) + [length]
    starts += ends[len(starts) - 1 : -1]
    return _itertools.chain.from_iterable(map(self.__getitem__, map(slice, starts, ends)))


BytesColumn.__iter__ = _iter_in_chunks

# The columns and the tag table are sequences: isinstance(col, Sequence) holds, and they have
# the methods Sequence promises (the columns' their own, in C++).
for _cls in (MapObjectInfo,):
    _cls.__contains__ = _contains
    _cls.index = _index
    _cls.count = _count
    _cls.__reversed__ = _reversed
for _cls in (IntColumn, StrColumn, BytesColumn, MapObjectInfo):
    _collections_abc.Sequence.register(_cls)

# The header and the index header are values: they print their fields in order, compare and
# hash by value, have _fields and _asdict() as a namedtuple has, and copy as themselves (they
# cannot change).
_RECORD_FIELDS = {
    getattr(_quorvel, cls): tuple(_describe.keys(_quorvel._description(name))) for cls, name in _describe.RECORDS.items()
}


def _values(self):
    return tuple(getattr(self, name) for name in self._fields)


def _record_repr(self):
    """The record's fields by name, in order."""
    fields = ", ".join(f"{name}={getattr(self, name)}" for name in self._fields)
    return f"{type(self).__name__}({fields})"


def _record_eq(self, other):
    """Whether every field is equal."""
    if type(other) is not type(self):
        return NotImplemented
    return _values(self) == _values(other)


def _asdict(self):
    """The fields by name, in order, as a dict."""
    return dict(zip(self._fields, _values(self)))


def _record_hash(self):
    """A hash of the record's values."""
    return hash((type(self).__name__, _values(self)))


def _same(self, memo=None):
    """The record itself: it cannot change."""
    return self


for _cls, _names in _RECORD_FIELDS.items():
    _cls._fields = _names
    _cls._asdict = _asdict
    _cls.__repr__ = _record_repr
    _cls.__eq__ = _record_eq
    _cls.__hash__ = _record_hash
    _cls.__copy__ = _same
    _cls.__deepcopy__ = _same


def _objects_repr(self):
    """The number of tags and the first few."""
    shown = ", ".join(repr(tag) for tag in self[:3])
    more = ", ..." if len(self) > 3 else ""
    return f"<quorvel.MapObjectInfo of {len(self)} tags: [{shown}{more}]>"


MapObjectInfo.__repr__ = _objects_repr


def _map_from_state(state):
    """A Map made from the fields Map.__reduce__ gave pickle."""
    return _quorvel._map_from_state(state)


# The signatures help() and inspect show, with types; inspect is imported only when one is
# asked for.
from . import _surface  # noqa: E402

frame = _surface.frame
__all__ += ["frame"]
_surface.install(globals())


def __dir__():
    return sorted(__all__ + ["__version__"])


for _cls in (BytesColumn, IntColumn, Map, MapFile, MapHeaderInfo, MapIndexHeaderInfo, MapObjectInfo, RegionList,
             StrColumn):
    _cls.__module__ = __name__
del _cls

# What changed between two maps, in the descriptions' namedtuples.
from . import _diff  # noqa: E402

# FieldChange, TagChange, ClassStat, DiffSummary and MapDiff are made on first use.
__all__ += ["ClassStat", "DiffSummary", "FieldChange", "MapDiff", "TagChange", "diff"]


def diff(a, b, data=False, key=None, *, stat=False, threads=None):
    """What changed from map `a` to map `b` (each a path or a MapFile), as `quorvel diff`
    finds it: a MapDiff whose Fields, Tags and Summary are the tool's JSON lines (FieldChange,
    TagChange, DiffSummary) and whose tags' Before and After are Tags. `data` compares the
    tags' data too (and pairs what is left by content), on `threads` threads (None: the
    processors this process may run on, at most 16); `key` forces one way of pairing: "name",
    "id" or "position" (None or "auto": name, then id, then content); `stat` fills
    Summary.Stat as --stat does."""
    return _diff.diff(_RESULTS, a, b, data, key, stat=stat, threads=threads)


def _map_hashes(self, threads=None):
    """The SHA-256 of each tag's data, in table order, as bytes (None for data not within the
    file), read from the map's file on `threads` threads (None: the processors this process
    may run on, at most 16): each is
    `sha256sum` of the file extract writes. MismatchError when the file holds another table
    now."""
    return _diff.hashes(self, threads)


def _map_file_hashes(self, threads=None):
    """The SHA-256 of each tag's data, in table order, as bytes (None for data not within the
    file), read through the open file on `threads` threads (None: the processors this process
    may run on, at most 16): each is
    `sha256sum` of the file extract writes."""
    return _diff.source_hashes(self, threads)


Map.hashes = _map_hashes
MapFile.hashes = _map_file_hashes
_surface.install_late(globals())
