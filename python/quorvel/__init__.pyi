import os
from array import array
from collections.abc import Iterable, Iterator, Sequence
from typing import Any, NamedTuple, Protocol, SupportsIndex, TypedDict, overload

from _typeshed import ReadableBuffer

__version__: str

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]

# An array that exports its memory (a numpy array): this typeshed's buffer types are a closed
# list that does not name it.
class _ArrayInterface(Protocol):
    @property
    def __array_interface__(self) -> Any: ...

_Buffer = ReadableBuffer | _ArrayInterface

class Tag(NamedTuple):
    Number: int
    Class: str
    Identifier: int
    Offset: int
    Size: int
    Name: str
    FileOffset: int

# Typing sees an int column as an array of int: the buffer types of this typeshed are a closed
# list, and this is how memoryview(col) and numpy.asarray(col) type-check. At run time it is a
# read-only Sequence[int] with a buffer, and has none of array's methods that change it.
class IntColumn(array[int]):
    """A column of 32-bit signed ints; its buffer is native int32 (format "i"), read-only."""

    def __len__(self) -> int: ...
    @overload  # type: ignore[override]
    def __getitem__(self, index: SupportsIndex) -> int: ...
    @overload
    def __getitem__(self, index: slice) -> list[int]: ...
    def __iter__(self) -> Iterator[int]: ...
    def __buffer__(self, flags: int, /) -> memoryview: ...
    def tolist(self) -> list[int]: ...
    def index(self, value: int, start: SupportsIndex = 0, stop: SupportsIndex = ...) -> int: ...  # type: ignore[override]
    def count(self, value: int) -> int: ...  # type: ignore[override]

class StrColumn(Sequence[str]):
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: SupportsIndex) -> str: ...
    @overload
    def __getitem__(self, index: slice) -> list[str]: ...
    def __iter__(self) -> Iterator[str]: ...
    def tolist(self) -> list[str]: ...

class BytesColumn(Sequence[bytes]):
    """Each tag's name as the bytes the file holds (b"" when absent)."""

    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: SupportsIndex) -> bytes: ...
    @overload
    def __getitem__(self, index: slice) -> list[bytes]: ...
    def tolist(self) -> list[bytes]: ...

class MapHeaderInfo:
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

class _TagDict(TypedDict):
    Identifier: int
    Offset: int
    Size: int
    Class: str
    Name: str | None

_HeaderDict = TypedDict(
    "_HeaderDict",
    {
        "FileSize": int, "IndexOffset": int, "MetaStart": int, "MetaSize": int,
        "CombinedSize": int, "CrazySize": int, "CrazyOffset": int,
        "ScriptReferenceOffset": int, "ScriptCount": int, "ScriptReferenceSize": int,
        "ScriptReferenceIndex": int, "ScriptReferenceStrings": int, "FileCount": int,
        "FileTableOffset": int, "FileTableSize": int, "FileIndex": int, "Signature": int,
    },
)

class _IndexDict(TypedDict):
    ConstantMagic: int
    TagClassCount: int
    TagsOffset: int
    ScenarioID: int
    TagIDStart: int
    MetaCount: int

class _MapDict(TypedDict):
    FilePath: str
    PrimaryMagic: int
    SecondaryMagic: int
    Header: _HeaderDict
    Index: _IndexDict
    Objects: list[_TagDict]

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
    def to_dict(self) -> _MapDict: ...
    def __eq__(self, other: object) -> bool: ...
    def select(
        self,
        classes: str | Iterable[str] | None = None,
        name: str | None = None,
        id: int | str | None = None,
    ) -> list[Tag]: ...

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

class Finding(NamedTuple):
    FilePath: str
    Check: str
    Severity: str
    Offset: int
    Message: str
    Tags: list[int]
    Omitted: int = 0

class Region(NamedTuple):
    Kind: str
    Start: int
    Length: int
    Number: int | None
    Name: str | None

class Gap(NamedTuple):
    Start: int
    Length: int

class Side(NamedTuple):
    Kind: str
    Number: int | None

class Overlap(NamedTuple):
    Start: int
    Length: int
    First: Side
    Second: Side

class Layout(NamedTuple):
    FilePath: str
    FileLength: int
    Regions: list[Region]
    Gaps: list[Gap]
    Overlaps: list[Overlap]
    OverlapsOmitted: int = 0

class Extracted(NamedTuple):
    Number: int
    Class: str
    Name: str | None
    Path: str
    Size: int

class ExtractFailure(NamedTuple):
    Number: int
    Message: str

class Extraction(NamedTuple):
    Written: list[Extracted]
    Failed: list[ExtractFailure]

_Source = _Path | _Buffer

def check(
    source: _Source,
    path: _Path = "",
    select: str | Iterable[str] | None = None,
    ignore: str | Iterable[str] | None = None,
    max_per_check: int = 100,
) -> list[Finding]: ...
def layout(source: _Source, path: _Path = "") -> Layout: ...
def layout_svg(source: _Source, path: _Path = "") -> str: ...

class _Writable(Protocol):
    def write(self, data: bytes, /) -> object: ...

def report(source: _Source, out: _Path | _Writable, path: _Path = "") -> None: ...
def read_data(path: _Path, tag: Tag | int) -> bytes: ...
def extract(
    path: _Path,
    folder: _Path,
    classes: str | Iterable[str] | None = None,
    name: str | None = None,
    id: int | str | None = None,
    force: bool = False,
) -> Extraction: ...

def read_many(paths: Iterable[_Path], jobs: int | None = None) -> list[Map | Exception]: ...
def iter_many(paths: Iterable[_Path], jobs: int | None = None) -> Iterator[Map | Exception]: ...
