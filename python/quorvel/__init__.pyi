# Made from python/quorvel.pyi.in and the library's descriptions of its results (setup.py
# writes it at build time): edit those, not this file.
import os
from pickle import PickleBuffer
from collections.abc import Callable, Iterable, Iterator, Sequence
from typing import Any, Literal, NamedTuple, Protocol, SupportsIndex, TypedDict, overload

from _typeshed import ReadableBuffer

__version__: str

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]

# An array that exports its memory (a numpy array): this typeshed's buffer types are a closed
# list that does not name it.
class _ArrayInterface(Protocol):
    @property
    def __array_interface__(self) -> Any: ...

_Buffer = ReadableBuffer | _ArrayInterface

# A column is a read-only Sequence with a buffer. Typing needs a buffer type to accept
# memoryview(col): this typeshed's buffer types are a closed list, and PickleBuffer is the one
# with no methods but raw() and release(), which a column has not (marked so below).
class IntColumn(Sequence[int], PickleBuffer):
    """A column of 32-bit signed ints; its buffer is native int32 (format "i"), read-only."""

    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: SupportsIndex) -> int: ...
    @overload
    def __getitem__(self, index: slice) -> list[int]: ...
    def __iter__(self) -> Iterator[int]: ...
    def __reversed__(self) -> Iterator[int]: ...
    def __contains__(self, value: object) -> bool: ...
    def __buffer__(self, flags: int, /) -> memoryview: ...
    def __eq__(self, other: object) -> bool: ...
    def tolist(self) -> list[int]: ...
    def index(self, value: object, start: SupportsIndex = 0, stop: SupportsIndex | None = None) -> int: ...
    def count(self, value: object) -> int: ...
    raw: None  # type: ignore[assignment]
    release: None  # type: ignore[assignment]

class StrColumn(Sequence[str]):
    """A column of text (Class or Name)."""

    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: SupportsIndex) -> str: ...
    @overload
    def __getitem__(self, index: slice) -> list[str]: ...
    def __iter__(self) -> Iterator[str]: ...
    def __reversed__(self) -> Iterator[str]: ...
    def __contains__(self, value: object) -> bool: ...
    def __eq__(self, other: object) -> bool: ...
    def tolist(self) -> list[str]: ...
    def index(self, value: object, start: SupportsIndex = 0, stop: SupportsIndex | None = None) -> int: ...
    def count(self, value: object) -> int: ...

class BytesColumn(Sequence[bytes]):
    """Each tag's name as the bytes the file holds (b"" when absent)."""

    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: SupportsIndex) -> bytes: ...
    @overload
    def __getitem__(self, index: slice) -> list[bytes]: ...
    def __iter__(self) -> Iterator[bytes]: ...
    def __reversed__(self) -> Iterator[bytes]: ...
    def __contains__(self, value: object) -> bool: ...
    def __eq__(self, other: object) -> bool: ...
    def tolist(self) -> list[bytes]: ...
    def index(self, value: object, start: SupportsIndex = 0, stop: SupportsIndex | None = None) -> int: ...
    def count(self, value: object) -> int: ...

class MapHeaderInfo:
    """The file header's words."""

    _fields: tuple[str, ...]
    def _asdict(self) -> dict[str, int]: ...
    @property
    def FileSize(self) -> int: ...
    @property
    def IndexOffset(self) -> int: ...
    @property
    def MetaStart(self) -> int: ...
    @property
    def MetaSize(self) -> int: ...
    @property
    def CombinedSize(self) -> int: ...
    @property
    def CrazySize(self) -> int: ...
    @property
    def CrazyOffset(self) -> int: ...
    @property
    def ScriptReferenceOffset(self) -> int: ...
    @property
    def ScriptCount(self) -> int: ...
    @property
    def ScriptReferenceSize(self) -> int: ...
    @property
    def ScriptReferenceIndex(self) -> int: ...
    @property
    def ScriptReferenceStrings(self) -> int: ...
    @property
    def FileCount(self) -> int: ...
    @property
    def FileTableOffset(self) -> int: ...
    @property
    def FileTableSize(self) -> int: ...
    @property
    def FileIndex(self) -> int: ...
    @property
    def Signature(self) -> int: ...

class MapIndexHeaderInfo:
    """The index header's words."""

    _fields: tuple[str, ...]
    def _asdict(self) -> dict[str, int]: ...
    @property
    def ConstantMagic(self) -> int: ...
    @property
    def TagClassCount(self) -> int: ...
    @property
    def TagsOffset(self) -> int: ...
    @property
    def ScenarioID(self) -> int: ...
    @property
    def TagIDStart(self) -> int: ...
    @property
    def MetaCount(self) -> int: ...

class _HeaderDict(TypedDict):
    FileSize: int
    IndexOffset: int
    MetaStart: int
    MetaSize: int
    CombinedSize: int
    CrazySize: int
    CrazyOffset: int
    ScriptReferenceOffset: int
    ScriptCount: int
    ScriptReferenceSize: int
    ScriptReferenceIndex: int
    ScriptReferenceStrings: int
    FileCount: int
    FileTableOffset: int
    FileTableSize: int
    FileIndex: int
    Signature: int

class _IndexDict(TypedDict):
    ConstantMagic: int
    TagClassCount: int
    TagsOffset: int
    ScenarioID: int
    TagIDStart: int
    MetaCount: int

class _EntryDict(TypedDict):
    Identifier: int
    Offset: int
    Size: int
    Class: str
    Name: str | None

class _DumpDict(TypedDict):
    FilePath: str
    PrimaryMagic: int
    SecondaryMagic: int
    Header: _HeaderDict
    Index: _IndexDict
    Objects: list[_EntryDict]

class Tag(NamedTuple):
    """A tag: its entry in the table, its number and where its data lies.
    
    Number: the tag's number in the whole table.
    Identifier: the tag's identifier.
    Offset: the stored offset of the tag's data.
    Size: the size of the tag's data.
    Class: the class code, four characters.
    Name: the tag's name; None when it has none.
    FileOffset: where the tag's data lies in the file."""

    Number: int
    Identifier: int
    Offset: int
    Size: int
    Class: str
    Name: str | None
    FileOffset: int

class Finding(NamedTuple):
    """One thing wrong with a map (check).
    
    FilePath: the map's path as given.
    Check: the check's name.
    Severity: how sure the check is that the map is wrong.
    Offset: the byte offset it concerns; None when none is known.
    Message: what is wrong, in plain words.
    Tags: the tags it concerns, in the order Message names.
    Omitted: for the finding that stands for the rest of its check: how many are not listed; else 0."""

    FilePath: str
    Check: str
    Severity: str
    Offset: int | None
    Message: str
    Tags: list[int]
    Omitted: int

class Region(NamedTuple):
    """A part of the file the reader consumed.
    
    Kind: what the region is.
    Start: its first byte.
    Length: its length in bytes.
    Number: the tag's number; None for a region that is not a tag's.
    Name: the tag's name; None when it has none or it is not a tag's."""

    Kind: str
    Start: int
    Length: int
    Number: int | None
    Name: str | None

class Gap(NamedTuple):
    """Bytes of the file no region covers.
    
    Start: its first byte.
    Length: its length in bytes."""

    Start: int
    Length: int

class Side(NamedTuple):
    """One of the two regions of an overlap.
    
    Kind: what the region is.
    Number: the tag's number; None for a region that is not a tag's."""

    Kind: str
    Number: int | None

class Overlap(NamedTuple):
    """Bytes two regions both cover.
    
    Start: its first byte.
    Length: its length in bytes.
    First: the region that starts first.
    Second: the other region."""

    Start: int
    Length: int
    First: Side
    Second: Side

class Layout(NamedTuple):
    """Where each region of a map lies, its gaps and overlaps (layout).
    
    FilePath: the map's path as given.
    FileLength: the file's length in bytes.
    Regions: every region, tags' included, in order.
    Gaps: the gaps, in order.
    Overlaps: the overlaps listed, in order.
    OverlapsOmitted: overlapping pairs of tags not listed; 0 when none."""

    FilePath: str
    FileLength: int
    Regions: RegionList
    Gaps: list[Gap]
    Overlaps: list[Overlap]
    OverlapsOmitted: int

class ManifestLine(NamedTuple):
    """A file extract wrote (extract --format json).
    
    Number: the tag's number.
    Class: the class code.
    Name: the tag's name; None when it has none.
    Path: the file's place under the output folder, with / between folders.
    Size: the bytes written."""

    Number: int
    Class: str
    Name: str | None
    Path: str
    Size: int

class ExtractOutcome(NamedTuple):
    """What became of one tag of an extraction.
    
    Number: the tag's number.
    Kind: what became of it.
    Path: the file's place under the output folder.
    Size: the tag's size.
    Message: why it was not written; empty when it was."""

    Number: int
    Kind: str
    Path: str
    Size: int
    Message: str

class FieldChange(NamedTuple):
    """A header, index-header or magic field that differs between the two maps (diff).
    
    Status: H for a field that is not layout, O for one that follows from where things lie.
    Record: the record the field is in.
    Field: the field's name, as info names it.
    Before: its value in the first map.
    After: its value in the second map.
    Layout: true for a field that follows from where things lie (sizes, offsets, counts, the magics)."""

    Status: str
    Record: str
    Field: str
    Before: int
    After: int
    Layout: bool

class TagChange(NamedTuple):
    """A tag of the first map and its pair in the second, or a tag on one side alone (diff); in CSV each tag field is two columns, NAME_a and NAME_b (index_a, class_a, ..., index_b, class_b, ...), empty on a side that has no tag.
    
    Status: the letters that apply, in the order ADRKISCHO: A added, D removed, R renamed, K class changed, I identifier changed, S resized, C data changed, O only moved.
    NumberA: its number in the first map; None when added.
    NumberB: its number in the second map; None when removed.
    Rule: what paired the two tags; None when unpaired.
    Ambiguous: true when the key that paired the tags (or left one alone) is shared by a different number of tags on the two sides, so the pairing is in table order.
    FolderChanged: for R: true when the folder changed too.
    Before: the tag in the first map; None when added.
    After: the tag in the second map; None when removed.
    FirstDifference: for C: the first byte of the data that differs; else None.
    BytesDiffering: for C: how many bytes differ; else None."""

    Status: str
    NumberA: int | None
    NumberB: int | None
    Rule: str | None
    Ambiguous: bool
    FolderChanged: bool
    Before: Tag | None
    After: Tag | None
    FirstDifference: int | None
    BytesDiffering: int | None

class ClassStat(NamedTuple):
    """Bytes added, removed and changed within one class (diff --stat).
    
    Class: the class code, four characters.
    BytesAdded: sizes of added tags, plus what resized tags grew by.
    BytesRemoved: sizes of removed tags, plus what resized tags shrank by.
    BytesChanged: bytes that differ in tags whose data changed at the same size (with --data)."""

    Class: str
    BytesAdded: int
    BytesRemoved: int
    BytesChanged: int

class DiffSummary(NamedTuple):
    """The last line of a diff: each kind of change counted, listed or not, and the verdict.
    
    Added: tags added (A).
    Removed: tags removed (D).
    Renamed: tags renamed (R).
    ClassChanged: tags whose class changed (K).
    IdentifierChanged: tags whose identifier changed (I).
    Resized: tags resized (S).
    DataChanged: tags whose data changed at the same size (C).
    HeaderChanged: header fields that are not layout and differ (H).
    OnlyMoved: tags whose offset or table position alone changed (O).
    Ambiguous: pairs and unpaired tags marked ambiguous.
    FilteredOut: changes not listed because of the filters.
    Verdict: the verdict on the two maps.
    DataCompared: whether the tags' data was compared (--data).
    Stat: per class code, the bytes added, removed and changed (--stat); else []."""

    Added: int
    Removed: int
    Renamed: int
    ClassChanged: int
    IdentifierChanged: int
    Resized: int
    DataChanged: int
    HeaderChanged: int
    OnlyMoved: int
    Ambiguous: int
    FilteredOut: int
    Verdict: str
    DataCompared: bool
    Stat: list[ClassStat]

class MapDiff(NamedTuple):
    """What changed from one map to another.
    
    PathA: the first map's path, as given.
    PathB: the second map's path, as given.
    DataCompared: whether the tags' data was compared (--data).
    Fields: the header, index-header and magic fields listed, in the records' order.
    Tags: the tag changes listed: the first map's tags in table order, then the added ones in the second's.
    Summary: every kind of change counted, and the verdict."""

    PathA: str
    PathB: str
    DataCompared: bool
    Fields: list[FieldChange]
    Tags: list[TagChange]
    Summary: DiffSummary

Extracted = ManifestLine
ExtractFailure = ExtractOutcome
class RegionList(Sequence[Region]):
    """A layout's regions, by offset, each made when it is asked for."""

    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: SupportsIndex) -> Region: ...
    @overload
    def __getitem__(self, index: slice) -> list[Region]: ...
    def __iter__(self) -> Iterator[Region]: ...
    def tolist(self) -> list[Region]: ...
class MapObjectInfo(Sequence[Tag]):
    @property
    def Identifier(self) -> IntColumn: ...
    @property
    def Offset(self) -> IntColumn: ...
    @property
    def Size(self) -> IntColumn: ...
    @property
    def Class(self) -> StrColumn: ...
    @property
    def Name(self) -> StrColumn: ...
    @property
    def NameBytes(self) -> BytesColumn: ...
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: SupportsIndex) -> Tag: ...
    @overload
    def __getitem__(self, index: slice) -> list[Tag]: ...
    def __iter__(self) -> Iterator[Tag]: ...

class Map:
    def __init__(self, path: _Path) -> None: ...
    @staticmethod
    def from_bytes(data: _Buffer, path: _Path = "") -> Map: ...
    @property
    def FilePath(self) -> str: ...
    @property
    def PrimaryMagic(self) -> int: ...
    @property
    def SecondaryMagic(self) -> int: ...
    @property
    def Header(self) -> MapHeaderInfo: ...
    @property
    def Index(self) -> MapIndexHeaderInfo: ...
    @property
    def Objects(self) -> MapObjectInfo: ...
    def to_dict(self) -> _DumpDict: ...
    def __eq__(self, other: object) -> bool: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Tag]: ...
    def __enter__(self) -> Map: ...
    def __exit__(self, *exception: object) -> None: ...
    def tag(self, number: int | None = None, *, identifier: int | None = None, name: str | None = None) -> Tag: ...
    def to_numpy(self) -> Any: ...
    def to_pandas(self) -> Any: ...
    @overload
    def select(
        self,
        classes: str | Iterable[str] | None = None,
        name: str | None = None,
        id: int | str | Iterable[int | str] | None = None,
        *,
        as_numbers: Literal[False] = False,
        mask: Literal[False] = False,
    ) -> list[Tag]: ...
    @overload
    def select(
        self,
        classes: str | Iterable[str] | None = None,
        name: str | None = None,
        id: int | str | Iterable[int | str] | None = None,
        *,
        as_numbers: Literal[True],
        mask: Literal[False] = False,
    ) -> list[int]: ...
    @overload
    def select(
        self,
        classes: str | Iterable[str] | None = None,
        name: str | None = None,
        id: int | str | Iterable[int | str] | None = None,
        *,
        as_numbers: Literal[False] = False,
        mask: Literal[True],
    ) -> Any: ...
    def hashes(self, threads: int | None = None) -> list[bytes | None]: ...

class Error(Exception):
    message: str
    path: str | None
    offset: int | None
    def __init__(self, message: str, path: str | None = None, offset: int | None = None) -> None: ...

class OpenError(Error, OSError): ...
class ReadError(Error, OSError): ...
class OutOfRangeError(Error): ...
class EndOfStreamError(Error, EOFError): ...
class ArrayCreationError(Error): ...
class NotSeekableError(Error): ...
class DataNotWithinFileError(Error): ...
class PlaceError(Error): ...
class MapChangedError(Error): ...
class TagNumberError(Error, IndexError): ...
class MismatchError(Error, ValueError): ...

# A Tag of the map, or a tag number.
_TagRef = Tag | int

class MapFile:
    """A map opened once, its table read once; its data, checks, layout and extraction read
    the same open file. Map data in memory comes in through from_bytes, read in place."""

    def __init__(self, path: _Path) -> None: ...
    @staticmethod
    def from_bytes(data: _Buffer, path: _Path = "") -> MapFile: ...
    @property
    def map(self) -> Map: ...
    @property
    def path(self) -> str: ...
    @property
    def closed(self) -> bool: ...
    def __len__(self) -> int: ...
    def __enter__(self) -> MapFile: ...
    def __exit__(self, *exception: object) -> None: ...
    def close(self) -> None: ...
    def read_data(self, tag: _TagRef) -> bytes: ...
    def read_into(self, tag: _TagRef, buffer: _Buffer, offset: int = 0) -> int: ...
    def iter_data(self, tags: Iterable[_TagRef] | None = None) -> Iterator[tuple[Tag, memoryview]]: ...
    def check(
        self,
        select: str | Iterable[str] | None = None,
        ignore: str | Iterable[str] | None = None,
        max_per_check: int = 100,
    ) -> list[Finding]: ...
    def layout(self) -> Layout: ...
    def extract(
        self,
        folder: _Path,
        classes: str | Iterable[str] | None = None,
        name: str | None = None,
        id: int | str | Iterable[int | str] | None = None,
        force: bool = False,
        *,
        tags: Iterable[_TagRef] | None = None,
        progress: Callable[[int, int, int], object] | None = None,
    ) -> Extraction: ...
    def hashes(self, threads: int | None = None) -> list[bytes | None]: ...

class Extraction(NamedTuple):
    Written: list[ManifestLine]
    Failed: list[ExtractOutcome]

# Paths (str, bytes and os.PathLike, as os takes them), or a map already open. Map data in
# memory goes through MapFile.from_bytes.
_Source = _Path | MapFile

CHECKS: dict[str, Literal["error", "warning"]]

def check(
    source: _Source,
    select: str | Iterable[str] | None = None,
    ignore: str | Iterable[str] | None = None,
    max_per_check: int = 100,
) -> list[Finding]: ...
def check_many(
    paths: Iterable[_Path],
    threads: int | None = None,
    select: str | Iterable[str] | None = None,
    ignore: str | Iterable[str] | None = None,
    max_per_check: int = 100,
) -> list[list[Finding]]: ...
def layout(source: _Source) -> Layout: ...
def layout_many(paths: Iterable[_Path], threads: int | None = None) -> list[Layout | Error]: ...
def layout_svg(source: _Source) -> str: ...

class _Writable(Protocol):
    def write(self, data: bytes, /) -> object: ...

def report(source: _Source, out: _Path | _Writable) -> None:
    """Writes the page `quorvel report` makes of the map. For a map whose table cannot be
    read, writes the tool's page of that (its error) and then raises the map's Error."""
def read_data(path: _Source, tag: _TagRef) -> bytes: ...
def diff(
    a: _Source,
    b: _Source,
    data: bool = False,
    key: Literal["auto", "name", "id", "position"] | None = None,
    *,
    stat: bool = False,
    threads: int | None = None,
) -> MapDiff: ...
def extract(
    path: _Source,
    folder: _Path,
    classes: str | Iterable[str] | None = None,
    name: str | None = None,
    id: int | str | Iterable[int | str] | None = None,
    force: bool = False,
    *,
    tags: Iterable[_TagRef] | None = None,
    progress: Callable[[int, int, int], object] | None = None,
) -> Extraction: ...

def read_many(paths: Iterable[_Path], jobs: int | None = None) -> list[Map | Exception]: ...
def iter_many(paths: Iterable[_Path], jobs: int | None = None) -> Iterator[Map | Exception]: ...
def frame(paths: Iterable[_Path], threads: int | None = None) -> Any: ...
