"""The Pythonic surface: Map as a sized, iterable context manager with tag() lookup, columns as
read-only sequences that search in C++ and compare by value, the tables as numpy and pandas,
the default thread count and what `import quorvel` pulls in."""

import inspect
import os
import subprocess
import sys

import pytest

import quorvel
from conftest import dump_json, make_map


@pytest.fixture(scope="module")
def m(sample_map):
    return quorvel.Map(sample_map)


def test_a_map_is_a_sized_iterable_context_manager(m, sample_map):
    assert len(m) == len(m.Objects) == len(dump_json(sample_map)["Objects"])
    assert list(m) == list(m.Objects)
    with quorvel.Map(sample_map) as again:
        assert again == m
    with pytest.raises(TypeError, match="read already"):
        quorvel.Map.__init__(m, sample_map)
    assert len(m) == len(again)  # the refused call changed nothing
    # A MapFile is opened once, whether open or closed since, and whatever the path.
    opened = quorvel.MapFile(sample_map)
    for path in (sample_map, object()):
        with pytest.raises(TypeError, match="opened already"):
            opened.__init__(path)
    opened.close()
    with pytest.raises(TypeError, match="opened already"):
        quorvel.MapFile.__init__(opened, sample_map)
    with pytest.raises(ValueError, match="closed"):
        opened.read_data(0)


def test_tag_finds_by_number_identifier_and_name(m):
    o = m.Objects
    last = len(o) - 1
    named = next(t for t in m if t.Name)
    cases = [
        (dict(number=last), last),
        (dict(identifier=o.Identifier[last]), o.Identifier.index(o.Identifier[last])),
        (dict(name=named.Name), named.Number),
        (dict(identifier=named.Identifier, name=named.Name), named.Number),
        (dict(number=named.Number, name=named.Name), named.Number),
    ]
    for asked, number in cases:
        assert m.tag(**asked).Number == number, asked
    missing = [dict(number=len(o)), dict(number=-1), dict(identifier=2**40), dict(name="no such name"),
               dict(number=named.Number, name=named.Name + "x"), dict(identifier=named.Identifier, name="x")]
    for asked in missing:
        with pytest.raises(KeyError):
            m.tag(**asked)
    for asked in (dict(), dict(number=None), dict(number=True), dict(number="1"), dict(identifier=1.0),
                  dict(name=b"x")):
        with pytest.raises(TypeError):
            m.tag(**asked)


class EqualTo:
    """Equal to one value only, by its own __eq__, as a column must ask it."""

    def __init__(self, value):
        self.value = value

    def __eq__(self, other):
        return other == self.value

    def __repr__(self):
        return f"EqualTo({self.value!r})"


def test_columns_search_and_compare_as_sequences(m, sample_map):
    o = m.Objects
    other = quorvel.Map(sample_map).Objects
    for column in ("Identifier", "Offset", "Size", "Class", "Name", "NameBytes"):
        values = getattr(o, column).tolist()
        c = getattr(o, column)
        assert c == getattr(other, column) and not (c != getattr(other, column)), column
        assert list(reversed(c)) == values[::-1]
        probes = [values[0], values[-1], values[len(values) // 2]]
        probes += [2**40, -(2**40), 3.5, "bitm", "", None, b"x", b"", bytearray(b"bitm"), "\ud800", (1,)]
        probes += [EqualTo(values[1]), bytearray(values[1]) if column == "NameBytes" else 0]
        for value in probes:
            assert (value in c) == (value in values), (column, value)
            assert c.count(value) == values.count(value), (column, value)
            for start, stop in ((0, None), (1, None), (-2, None), (0, -1), (5, 2), (-100, 100)):
                bounds = (start,) if stop is None else (start, stop)
                try:
                    want = values.index(value, *bounds)
                except ValueError:
                    with pytest.raises(ValueError, match="not in the column"):
                        c.index(value, *bounds)
                else:
                    assert c.index(value, *bounds) == want, (column, value, bounds)
    # Ints equal as Python says: a float of the same value, numpy's ints.
    assert o.Size.index(float(o.Size[2])) == o.Size.tolist().index(o.Size[2])
    np = pytest.importorskip("numpy")
    assert o.Identifier.count(np.int64(o.Identifier[1])) == o.Identifier.tolist().count(o.Identifier[1])
    assert o.Size != o.Offset and o.Class != o.Name and o.NameBytes != o.Name
    assert (o.Size == o.Size.tolist()) is False  # a column equals a column, not a list
    with pytest.raises(TypeError):
        hash(o.Size)


def test_name_bytes_search_and_compare_the_bytes_not_their_text(sample_map):
    data = sample_map.read_bytes()
    at = data.index(b"scenery")
    # Two maps whose name 3 differs only in ill-formed bytes: the same text, other bytes.
    a, b = (quorvel.Map.from_bytes(data[:at] + bad + data[at + 2 :], "x.map").Objects
            for bad in (b"\xff\xfe", b"\xfe\xff"))
    raw = b"\xff\xfeenery\\rocks\\boulder"
    assert a.Name == b.Name and a.NameBytes != b.NameBytes and a.NameBytes == a.NameBytes
    assert a.NameBytes != quorvel.Map(sample_map).Objects.NameBytes
    cases = [  # value, where a has it, where b has it
        (raw, [3], []),
        (bytearray(raw), [3], []),
        (a.Name[3].encode(), [], []),  # the text's own bytes: no name holds them
        (b.NameBytes[3], [], [3]),
        (b"", [5], [5]),  # absent
    ]
    for value, in_a, in_b in cases:
        for column, want in ((a.NameBytes, in_a), (b.NameBytes, in_b)):
            assert (value in column) == bool(want), value
            assert column.count(value) == len(want), value
            if want:
                assert column.index(value) == want[0] and column.index(value, 0, want[0] + 1) == want[0]
            else:
                with pytest.raises(ValueError, match="not in the column"):
                    column.index(value)
    assert list(reversed(a.NameBytes)) == a.NameBytes.tolist()[::-1] == a.NameBytes[::-1]


def test_to_numpy_and_to_pandas_hold_every_field_in_its_type(m):
    np = pytest.importorskip("numpy")
    tags = list(m)
    table = m.to_numpy()
    assert table.dtype.names == ("Number", "Class", "Identifier", "Offset", "Size", "FileOffset", "Name")
    kinds = {"Number": np.int64, "Identifier": np.int32, "Offset": np.int32, "Size": np.int32, "FileOffset": np.int64}
    for name, kind in kinds.items():
        assert table.dtype[name] == kind, name
    for tag, row in zip(tags, table):
        assert row["Number"] == tag.Number and row["Class"] == tag.Class and row["Identifier"] == tag.Identifier
        assert row["Offset"] == tag.Offset and row["Size"] == tag.Size and row["FileOffset"] == tag.FileOffset
        assert row["Name"] == (tag.Name or "")
    pd = pytest.importorskip("pandas")
    frame = m.to_pandas()
    assert list(frame.columns) == list(table.dtype.names)
    for name, kind in kinds.items():
        assert frame[name].dtype == kind, name
    assert frame["Name"].tolist() == m.Objects.Name.tolist()
    assert frame["FileOffset"].tolist() == [t.FileOffset for t in tags]
    assert isinstance(frame, pd.DataFrame)


def test_frame_joins_many_maps_in_order_with_their_paths(sample_map, tmp_path):
    pytest.importorskip("pandas")
    other = make_map(tmp_path / "other.map", tags=50)
    paths = [other, str(sample_map), os.fsencode(other)]
    frame = quorvel.frame(paths, threads=2)
    counts = [len(quorvel.Map(p)) for p in paths]
    assert len(frame) == sum(counts)
    assert frame["Path"].tolist() == [os.fsdecode(p) for p, n in zip(paths, counts) for _ in range(n)]
    assert frame.iloc[counts[0]:counts[0] + counts[1]]["Name"].tolist() == quorvel.Map(sample_map).Objects.Name.tolist()
    assert list(frame.columns)[0] == "Path" and frame["Size"].dtype == "int32"
    assert len(quorvel.frame([])) == 0
    with pytest.raises(quorvel.OpenError):
        quorvel.frame([sample_map, tmp_path / "missing.map"])
    for threads, error in ((0, ValueError), (True, TypeError), ("2", TypeError)):
        with pytest.raises(error, match="threads"):
            quorvel.frame([sample_map], threads=threads)


def test_pandas_missing_is_an_import_error_naming_the_extra(m, monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError, match=r"quorvel\[pandas\]"):
        m.to_pandas()


def test_signatures_carry_types():
    shown = {
        quorvel.Map: "(path: str | bytes | os.PathLike[str] | os.PathLike[bytes])",
        quorvel.Map.tag: "(self, number: int | None = None, *, identifier: int | None",
        quorvel.Map.from_bytes: "path: str | bytes | os.PathLike[str] | os.PathLike[bytes] = '') -> quorvel.Map",
        quorvel.MapFile: "(path: str | bytes | os.PathLike[str] | os.PathLike[bytes])",
        quorvel.MapFile.read_data: "(self, tag: quorvel.Tag | int) -> bytes",
        quorvel.check: "(source: str | bytes",
        quorvel.read_many: "jobs: int | None = None) -> list[",
    }
    for function, text in shown.items():
        assert text in str(inspect.signature(function)), function


def test_threads_default_to_the_processors_this_process_may_use_at_most_16(monkeypatch):
    for available, expected in ((1, 1), (6, 6), (16, 16), (64, 16)):
        monkeypatch.setattr(os, "sched_getaffinity", lambda pid, n=available: set(range(n)), raising=False)
        assert quorvel._default_jobs() == expected


def test_import_does_not_load_what_it_does_not_use():
    code = "import sys, quorvel; print(' '.join(sorted(m for m in ('inspect', 'typing', 're', 'json', 'secrets', 'numpy', 'pandas') if m in sys.modules)))"
    done = subprocess.run([sys.executable, "-I", "-c", code], capture_output=True, text=True, check=True)
    assert done.stdout.split() == []


def test_the_stubs_give_columns_no_array_methods(tmp_path):
    pytest.importorskip("mypy")
    good = tmp_path / "good.py"
    good.write_text(
        "import quorvel\n"
        "with quorvel.Map('a.map') as m:\n"
        "    sizes = m.Objects.Size\n"
        "    view: memoryview = memoryview(sizes)\n"
        "    where: int = sizes.index(3) + m.Objects.Name.count('x') + len(m) + m.tag(name='x').Number\n"
        "    found: bool = 3 in sizes and sizes == m.Objects.Offset\n"
        "    last: list[str] = list(reversed(m.Objects.Class))\n"
        "    total: int = sum(t.Size for t in m) + sum(sizes)\n"
    )
    done = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", str(good)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout
    misuses = ["m.Objects.Size.append(1)", "m.Objects.Size.raw()", "m.Objects.Name.append('x')",
               "m.Objects.Size.byteswap()"]
    bad = tmp_path / "bad.py"
    bad.write_text("import quorvel\nm = quorvel.Map('a.map')\n" + "\n".join(misuses) + "\n")
    done = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", str(bad)],
                          capture_output=True, text=True)
    for line, misuse in enumerate(misuses, start=3):
        assert f"bad.py:{line}:" in done.stdout, (misuse, done.stdout)
