"""quorvel.diff and Map.hashes on maps edited in the test: the changes the edits make, the
tool's JSON for the same pair when the tool has diff, and hashes equal to those of the data."""

import hashlib
import json
import struct

import pytest

import quorvel
from conftest import tool


def edited(source, path, edit):
    """A copy of the map at `source`, edited by `edit(bytes, Map)`, at `path`."""
    data = bytearray(source.read_bytes())
    edit(data, quorvel.Map(str(source)))
    path.write_bytes(bytes(data))
    return path


def rename_first(data, m):
    # The first name's first letter, in place: nothing else moves.
    at = m.Header.FileTableOffset
    data[at] = ord("Q") if data[at] != ord("Q") else ord("R")


def flip_data(number):
    def edit(data, m):
        tag = m.Objects[number]
        data[tag.FileOffset + 1] ^= 0xFF

    return edit


def signature(data, m):
    struct.pack_into("<i", data, 0x2D0, 12345)


def readable(m, number):
    tag = m.Objects[number]
    return tag.Size > 0 and 0 <= tag.FileOffset and tag.FileOffset + tag.Size <= m.Header.FileSize


@pytest.fixture(scope="module")
def data_tag(sample_map):
    m = quorvel.Map(str(sample_map))
    return next(n for n in range(len(m.Objects)) if readable(m, n) and m.Objects[n].Size > 2)


@pytest.mark.parametrize(
    "edit, data, status, fields",
    [
        (None, True, [], []),
        (rename_first, False, ["R"], []),
        (signature, False, [], ["Signature"]),
        ("data", False, [], []),
        ("data", True, ["C"], []),
    ],
)
def test_diff_names_the_edit(sample_map, data_tag, tmp_path, edit, data, status, fields):
    fn = flip_data(data_tag) if edit == "data" else edit or (lambda data, m: None)
    other = edited(sample_map, tmp_path / "b.map", fn)
    d = quorvel.diff(sample_map, other, data=data)
    assert isinstance(d, quorvel.MapDiff)
    assert [t.Status for t in d.Tags] == status
    assert [f.Field for f in d.Fields] == fields
    assert d.DataCompared is data and d.Summary.DataCompared is data
    assert d.Summary.Verdict == ("different" if status or fields else "identical")
    a, b = quorvel.Map(str(sample_map)), quorvel.Map(str(other))
    for change in d.Tags:
        assert change.Before == a.Objects[change.NumberA]
        assert change.After == b.Objects[change.NumberB]
        if change.Status == "C":
            assert (change.FirstDifference, change.BytesDiffering) == (1, 1)
            assert change.Rule == "name"


def test_forced_key_and_stat(sample_map, tmp_path):
    other = edited(sample_map, tmp_path / "b.map", rename_first)
    by_name = quorvel.diff(sample_map, other, key="name", stat=True)
    # The renamed tag, and the one with no name, which no name pairs.
    assert [(t.Status, t.NumberA, t.NumberB) for t in by_name.Tags if 0 in (t.NumberA, t.NumberB)] == [
        ("D", 0, None),
        ("A", None, 0),
    ]
    added = [t.After for t in by_name.Tags if t.Status == "A"]
    assert by_name.Summary.Added == by_name.Summary.Removed == len(added)
    assert all(isinstance(s, quorvel.ClassStat) for s in by_name.Summary.Stat)
    assert sum(s.BytesAdded for s in by_name.Summary.Stat) == sum(t.Size for t in added)
    assert quorvel.diff(sample_map, other, key="position").Tags[0].Rule == "position"
    with pytest.raises(ValueError, match="auto, name, id, position"):
        quorvel.diff(sample_map, other, key="size")
    with pytest.raises(quorvel.OpenError):
        quorvel.diff(sample_map, tmp_path / "none.map")


def test_diff_is_the_tools_json(sample_map, data_tag, tmp_path):
    other = edited(
        sample_map, tmp_path / "b.map", lambda d, m: (rename_first(d, m), signature(d, m), flip_data(data_tag)(d, m))
    )
    status, out, err = tool("diff", sample_map, other, "--data", "--format", "json")
    if status not in (0, 1):
        pytest.skip("the tool has no diff: " + err)
    lines = [json.loads(line) for line in out.decode().splitlines()]
    d = quorvel.diff(str(sample_map), str(other), data=True)
    start, *changes, summary = lines
    assert start == {"DiffVersion": 1, "PathA": d.PathA, "PathB": d.PathB, "DataCompared": True}
    mine = [f._asdict() for f in d.Fields] + [
        {**t._asdict(), "Before": t.Before and t.Before._asdict(), "After": t.After and t.After._asdict()}
        for t in d.Tags
    ]
    assert changes == mine
    assert summary == d.Summary._asdict()


def test_hashes_are_those_of_the_data(sample_map):
    m = quorvel.Map(str(sample_map))
    digests = m.hashes()
    assert len(digests) == len(m.Objects)
    for number, digest in enumerate(digests):
        try:
            data = quorvel.read_data(str(sample_map), number)
        except quorvel.DataNotWithinFileError:
            assert digest is None
        else:
            assert digest == hashlib.sha256(data).digest()
    assert m.hashes(threads=1) == digests


def test_hashes_refuse_a_file_that_holds_another_table(sample_map, tmp_path):
    path = tmp_path / "m.map"
    path.write_bytes(sample_map.read_bytes())
    m = quorvel.Map(str(path))
    edited(sample_map, path, rename_first)
    with pytest.raises(quorvel.Error, match="another table"):
        m.hashes()


def test_map_files_diff_and_hash_as_paths_do(sample_map, tmp_path):
    other = edited(sample_map, tmp_path / "b.map", rename_first)
    by_path = quorvel.diff(sample_map, other, data=True)
    with quorvel.MapFile(str(sample_map)) as a:
        b = quorvel.MapFile.from_bytes(other.read_bytes(), str(other))
        assert quorvel.diff(a, b, data=True) == by_path
        assert a.hashes() == quorvel.Map(str(sample_map)).hashes()
