"""The module's records against the tool's reading of the same maps."""

import gc
import mmap
import os
import pathlib
import struct
import subprocess

import pytest

import quorvel
from conftest import MAKE_MAP, dump_json, tool


@pytest.mark.parametrize("which", ["sample_map", "synthetic_map"])
def test_to_dict_is_the_tools_dump_json(request, which):
    path = request.getfixturevalue(which)
    assert quorvel.Map(path).to_dict() == dump_json(path)


def test_records_and_columns_hold_what_the_tool_shows(synthetic_map):
    m = quorvel.Map(synthetic_map)
    expected = dump_json(synthetic_map)
    assert m.FilePath == str(synthetic_map)
    assert (m.PrimaryMagic, m.SecondaryMagic) == (expected["PrimaryMagic"], expected["SecondaryMagic"])
    assert {k: getattr(m.Header, k) for k in expected["Header"]} == expected["Header"]
    assert {k: getattr(m.Index, k) for k in expected["Index"]} == expected["Index"]
    tags = expected["Objects"]
    assert len(m.Objects) == len(tags) == m.Index.MetaCount
    for column in ("Identifier", "Offset", "Size", "Class"):
        assert list(getattr(m.Objects, column)) == [t[column] for t in tags], column
    assert list(m.Objects.Name) == [t["Name"] or "" for t in tags]


def test_tags_carry_their_number_and_file_offset(sample_map):
    import json

    status, out, _ = tool("tags", sample_map, "--format", "json")
    assert status == 0
    shown = json.loads(out)["Objects"]
    m = quorvel.Map(sample_map)
    for tag, row in zip(m.Objects, shown):
        assert list(tag._asdict().items()) == list(row.items())  # the same keys in the same order
    assert m.Objects[-1] == list(m.Objects)[-1]
    assert m.Objects[1:3] == list(m.Objects)[1:3]
    assert repr(m) == f"<quorvel.Map {str(sample_map)!r}: 7 tags>"


def test_columns_are_sequences(sample_map):
    m = quorvel.Map(sample_map)
    sizes = m.Objects.Size
    everything = sizes.tolist()
    assert len(sizes) == 7
    assert sizes[-1] == everything[-1] and sizes[0] == everything[0]
    assert sizes[::2] == everything[::2] and sizes[5:100] == everything[5:]
    for bad in (7, -8):
        with pytest.raises(IndexError):
            sizes[bad]
    names = m.Objects.Name
    assert names[-2] == "" and names[-1] == "shaders\\café_grün"
    assert names[1:3] == list(names)[1:3]


def test_int_columns_share_their_memory_read_only(sample_map):
    m = quorvel.Map(sample_map)
    view = memoryview(m.Objects.Offset)
    assert (view.format, view.itemsize, view.ndim, view.readonly) == ("i", 4, 1, True)
    assert view.tolist() == m.Objects.Offset.tolist()
    assert struct.unpack(f"={len(view)}i", view.tobytes()) == tuple(m.Objects.Offset)
    with pytest.raises(TypeError):
        view[0] = 1
    # The column keeps its Map alive.
    column = quorvel.Map(sample_map).Objects.Identifier
    gc.collect()
    assert column[0] == m.Objects.Identifier[0]


def test_numpy_sees_the_same_memory_without_a_copy(sample_map):
    numpy = pytest.importorskip("numpy")
    m = quorvel.Map(sample_map)
    a = numpy.asarray(m.Objects.Size)
    b = numpy.asarray(m.Objects.Size)
    assert a.dtype == numpy.int32 and not a.flags.writeable
    assert a.ctypes.data == b.ctypes.data
    assert a.tolist() == m.Objects.Size.tolist()


@pytest.mark.parametrize(
    "wrap",
    [bytes, bytearray, memoryview, lambda b: memoryview(bytearray(b)).cast("B")],
    ids=["bytes", "bytearray", "memoryview", "cast-memoryview"],
)
def test_from_bytes_reads_any_bytes_like_object(sample_map, wrap):
    data = pathlib.Path(sample_map).read_bytes()
    m = quorvel.Map.from_bytes(wrap(data), "in memory")
    assert m.FilePath == "in memory"
    assert {**m.to_dict(), "FilePath": None} == {**dump_json(sample_map), "FilePath": None}


def test_from_bytes_reads_an_mmap_and_refuses_strided_views(sample_map):
    with open(sample_map, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as mm:
        assert len(quorvel.Map.from_bytes(mm).Objects) == 7
    with pytest.raises(TypeError):
        quorvel.Map.from_bytes(memoryview(b"\0" * 2000)[::2])
    assert quorvel.Map.from_bytes(b"\0" * 2000, path=pathlib.Path("p")).FilePath == "p"


@pytest.mark.parametrize("kind", [str, os.fsencode, pathlib.Path])
def test_paths_may_be_str_bytes_or_path_like(sample_map, kind):
    assert len(quorvel.Map(kind(str(sample_map))).Objects) == 7


def test_reading_never_creates_or_changes_a_file(sample_map, tmp_path):
    before = pathlib.Path(sample_map).read_bytes()
    os.utime(sample_map, (1_000_000_000, 1_000_000_000))
    quorvel.Map(sample_map)
    assert pathlib.Path(sample_map).read_bytes() == before
    assert os.stat(sample_map).st_mtime == 1_000_000_000
    with pytest.raises(FileNotFoundError):
        quorvel.Map(tmp_path / "missing.map")
    assert not (tmp_path / "missing.map").exists()


def test_read_many_keeps_the_order_and_puts_errors_in_place(sample_map, synthetic_map, tmp_path):
    paths = [sample_map, tmp_path / "missing.map", synthetic_map, tmp_path] * 5
    results = quorvel.read_many(paths, jobs=4)
    assert len(results) == len(paths)
    for path, result in zip(paths, results):
        if path in (sample_map, synthetic_map):
            assert isinstance(result, quorvel.Map) and result.FilePath == str(path)
        else:
            assert isinstance(result, quorvel.OpenError)
    assert quorvel.read_many([]) == []
    assert [len(m.Objects) for m in quorvel.read_many([sample_map])] == [7]
    with pytest.raises(ValueError):
        quorvel.read_many([sample_map], jobs=0)


def test_columns_and_the_table_are_sequences(sample_map):
    from collections.abc import Sequence

    o = quorvel.Map(sample_map).Objects
    for column in (o.Identifier, o.Size, o.Class, o.Name, o):
        assert isinstance(column, Sequence)
        assert list(reversed(column)) == list(column)[::-1]
        first = column[0]
        assert first in column and column.index(first) == 0 and column.count(first) >= 1
    assert next(iter(o.Name)) == o.Name[0]
    for bad in (7, -8, 2**70):
        with pytest.raises(IndexError, match=r"index .* out of range \(7 tags\)"):
            o.Name[bad]
    with pytest.raises(IndexError):
        o[2**70]


def test_header_and_index_are_values(sample_map):
    import copy

    a, b = quorvel.Map(sample_map), quorvel.Map(sample_map)
    assert a.Header == b.Header and hash(a.Index) == hash(b.Index)
    assert repr(a.Header).startswith("MapHeaderInfo(FileSize=")
    assert list(a.Index._asdict()) == list(a.Index._fields)[:6] == ["ConstantMagic", "TagClassCount", "TagsOffset", "ScenarioID", "TagIDStart", "MetaCount"]
    assert copy.copy(a.Header) == copy.deepcopy(a.Header) == a.Header
    assert repr(a.Objects).startswith("<quorvel.MapObjectInfo of 7 tags: [Tag(Number=0")
    assert "os" not in dir(quorvel) and "collections" not in dir(quorvel)


def test_a_map_pickles_to_an_equal_map_and_crosses_a_process_pool(synthetic_map, tmp_path):
    import copy
    import pickle
    from concurrent.futures import ProcessPoolExecutor

    m = quorvel.Map(synthetic_map)
    again = pickle.loads(pickle.dumps(m))
    assert again == m and again is not m and again.to_dict() == m.to_dict()
    assert copy.deepcopy(m) == m
    assert m != quorvel.Map.from_bytes(synthetic_map.read_bytes(), "other.map")
    assert (m == 3) is False
    with ProcessPoolExecutor(max_workers=1) as pool:
        assert pool.submit(quorvel.Map, synthetic_map).result() == m


def test_help_and_inspect_see_every_signature_and_docstring():
    import inspect
    import pydoc

    assert str(inspect.signature(quorvel.Map)) == "(path: str | bytes | os.PathLike[str] | os.PathLike[bytes])"
    assert "Map(path: str | bytes | os.PathLike[str] | os.PathLike[bytes])" in pydoc.render_doc(quorvel.Map)
    for cls in (quorvel.Map, quorvel.MapHeaderInfo, quorvel.MapIndexHeaderInfo, quorvel.MapObjectInfo,
                quorvel.IntColumn, quorvel.StrColumn):
        for name, member in vars(cls).items():
            if name.startswith("__") and name not in {"__init__", "__getitem__", "__len__", "__iter__", "__eq__", "__reduce__"}:
                continue
            if isinstance(member, property):
                assert member.__doc__, f"{cls.__name__}.{name}"
            elif callable(member):
                inspect.signature(getattr(cls, name))
                assert getattr(cls, name).__doc__, f"{cls.__name__}.{name}"
    for function in (quorvel.check, quorvel.layout, quorvel.extract, quorvel.read_data,
                     quorvel.read_many, quorvel.iter_many):
        inspect.signature(function)
        assert function.__doc__


def test_name_bytes_tell_apart_names_that_read_the_same(sample_map):
    data = bytearray(sample_map.read_bytes())
    at = data.index(b"scenery")
    data[at : at + 2] = b"\xff\xfe"  # ill-formed: the text reads U+FFFD twice
    m = quorvel.Map.from_bytes(bytes(data), "x.map")
    assert m.Objects.NameBytes[3] == b"\xff\xfe" + b"enery\\rocks\\boulder"
    assert m.Objects.Name[3] == "\ufffd\ufffdenery\\rocks\\boulder"
    assert m.Objects.NameBytes[5] == b""  # absent
    assert m.Objects.NameBytes[6] == "shaders\\caf\u00e9_gr\u00fcn".encode()
    assert len(m.Objects.NameBytes.tolist()) == 7 and m.Objects.NameBytes[-1] == m.Objects.NameBytes[6]
    import pickle
    assert pickle.loads(pickle.dumps(m)).Objects.NameBytes[3] == m.Objects.NameBytes[3]


# Class codes that differ in one byte, in length (four ASCII bytes; eight and twelve once a
# code's bad bytes read as U+FFFD), and a short one last, where the names' characters end.
CLASS_CODES = [b"bitm", b"bitn", b"\xe9t\xe9!", b"\xe9\xe9\xe9\xe9", b"btim", b"snd!"]


def test_class_codes_of_every_length_read_as_the_tool_reads_them(tmp_path):
    codes = CLASS_CODES * 3 + [CLASS_CODES[0], CLASS_CODES[-1]]
    listed = tmp_path / "classes.list"
    listed.write_bytes(b"".join(b"%s\t%d\t4\tn%d\n" % (code, i, i) for i, code in enumerate(codes)))
    path = tmp_path / "classes.map"
    subprocess.run([str(MAKE_MAP), str(path), "--tag-list", str(listed)], check=True)
    expected = [t["Class"] for t in dump_json(path)["Objects"]]
    assert len(set(expected)) == len(CLASS_CODES)
    column = quorvel.Map(path).Objects.Class
    assert list(column) == column.tolist() == expected
    assert [column[i] for i in range(len(column))] == expected
    assert column[::-2] == expected[::-2]
    assert list(reversed(column)) == expected[::-1]
    made = column.tolist()
    for i, code in enumerate(expected):
        assert made[i] is made[expected.index(code)], code  # one text a code


def test_a_columns_iterator_outlives_its_map_tells_its_length_and_goes_on_where_it_stopped(synthetic_map):
    tags = dump_json(synthetic_map)["Objects"]
    columns = {key: [t[key] for t in tags] for key in ("Identifier", "Offset", "Size", "Class")}
    columns["Name"] = [t["Name"] or "" for t in tags]
    for column, expected in columns.items():
        first = iter(getattr(quorvel.Map(synthetic_map).Objects, column))
        gc.collect()  # only the iterators hold the Map now
        head = [next(first) for _ in range(5)]
        second = iter(getattr(quorvel.Map(synthetic_map).Objects, column))
        assert first.__length_hint__() == len(expected) - 5, column
        assert head + list(first) == list(second) == expected, column
        assert list(first) == [] and first.__length_hint__() == 0, column
