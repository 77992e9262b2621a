"""The model beyond the table (check, layout, select, read_data, extract) against the tool's
JSON for the same maps: the same findings, regions, selections, manifests and trees."""

import json
import os
import struct

import pytest

import quorvel
from conftest import tool


def json_lines(*args):
    status, out, err = tool(*args)
    return status, [json.loads(line) for line in out.decode().splitlines()], err


@pytest.fixture(scope="module")
def damaged_map(sample_map, tmp_path_factory):
    """The sample map with a wrong FileCount, tag 1's data over tag 0's, a control character
    and a colon in tag 3's name, and its last 100 bytes cut."""
    data = bytearray(sample_map.read_bytes())
    struct.pack_into("<i", data, 0x2C0, 99)
    index_offset, = struct.unpack_from("<i", data, 0x10)
    constant_magic, = struct.unpack_from("<i", data, index_offset)
    primary = constant_magic - (index_offset + 32)
    tags_offset = struct.unpack_from("<i", data, index_offset + 8)[0] - primary
    first_offset, = struct.unpack_from("<i", data, tags_offset + 8)
    struct.pack_into("<i", data, tags_offset + 16 + 8, first_offset + 16)
    names, = struct.unpack_from("<i", data, 0x2C4)
    at = data.index(b"scenery", names)
    data[at : at + 2] = b"\x01:"
    path = tmp_path_factory.mktemp("damaged") / "damaged.map"
    path.write_bytes(bytes(data[:-100]))
    return path


@pytest.mark.parametrize("which", ["sample_map", "damaged_map", "synthetic_map"])
def test_check_and_layout_are_the_tools(request, which):
    path = request.getfixturevalue(which)
    _, lines, _ = json_lines("check", path, "--format", "json")
    findings = [line for line in lines if "Check" in line]
    got = quorvel.check(path)  # 100 a check by default, as the tool lists them
    assert [f._asdict() for f in got] == findings
    # From bytes in memory, named as the path is; the path as bytes.
    assert quorvel.check(quorvel.MapFile.from_bytes(path.read_bytes(), str(path))) == got
    assert quorvel.check(os.fsencode(path)) == got

    _, [shown], _ = json_lines("layout", path, "--format", "json")
    layout = quorvel.layout(path)
    as_dict = layout._asdict()
    as_dict["Regions"] = [r._asdict() for r in layout.Regions]
    as_dict["Gaps"] = [g._asdict() for g in layout.Gaps]
    as_dict["Overlaps"] = [
        {**o._asdict(), "First": o.First._asdict(), "Second": o.Second._asdict()} for o in layout.Overlaps
    ]
    assert as_dict == shown
    assert quorvel.layout(quorvel.MapFile.from_bytes(memoryview(path.read_bytes()), str(path))) == layout


def test_findings_name_the_tags_they_concern(damaged_map):
    by_check = {f.Check: f for f in quorvel.check(damaged_map)}
    assert by_check["data-overlap"].Tags == [0, 1]
    assert by_check["bad-text"].Tags == [3]
    assert by_check["count-mismatch"].Tags == []
    with pytest.raises(quorvel.EndOfStreamError):
        quorvel.MapFile.from_bytes(b"\0" * 100)
    assert [f.Check for f in quorvel.check(damaged_map, select="bad-text")] == ["bad-text"]
    assert "bad-text" not in {f.Check for f in quorvel.check(damaged_map, ignore=["bad-text"])}
    # The library's words, which list the checks.
    with pytest.raises(ValueError, match="unknown check 'nonsense'; the checks are past-end, cut, "):
        quorvel.check(damaged_map, select="nonsense")
    with pytest.raises(ValueError, match="unknown check 'past_end'"):
        quorvel.check(damaged_map, ignore=["cut", "past_end"])


@pytest.mark.parametrize(
    "args",
    [
        {},
        {"classes": "bitm"},
        {"classes": ["sky", "scnr"]},
        {"name": "s*\\*"},
        {"name": ""},
        {"id": 0xE08F0001},
        {"id": "-527499263"},
        {"classes": ["bitm", "snd!"], "name": "*u*"},
    ],
)
def test_select_is_the_tools_filter(sample_map, args):
    flags = []
    classes = args.get("classes", [])
    for code in [classes] if isinstance(classes, str) else classes:
        flags += ["--class", code]
    if "name" in args:
        flags += ["--name", args["name"]]
    if "id" in args:
        ident = args["id"]
        flags += ["--id", hex(ident) if isinstance(ident, int) and ident >= 2**31 else str(ident)]
    _, [shown], _ = json_lines("tags", sample_map, "--format", "json", *flags)
    selected = quorvel.Map(sample_map).select(**args)
    assert [t.Number for t in selected] == [t["Number"] for t in shown["Objects"]]
    assert all(isinstance(t, quorvel.Tag) for t in selected)


def test_select_refuses_an_identifier_the_tool_refuses(sample_map):
    with pytest.raises(ValueError, match="id"):
        quorvel.Map(sample_map).select(id="0x1FFFFFFFF")


def test_read_data_is_what_extract_writes(sample_map, damaged_map, tmp_path):
    m = quorvel.Map(sample_map)
    for tag in m.Objects:
        status, out, err = tool("extract", sample_map, "-o", "-", "--id", str(tag.Identifier))
        assert status == 0, err
        assert quorvel.read_data(sample_map, tag) == out
        assert quorvel.read_data(sample_map, tag.Number) == out
    last = len(quorvel.Map(damaged_map).Objects) - 1
    with pytest.raises(quorvel.DataNotWithinFileError) as raised:
        quorvel.read_data(damaged_map, last)
    assert raised.value.path == str(damaged_map)
    assert raised.value.offset == quorvel.Map(damaged_map).Objects[last].FileOffset
    with pytest.raises(IndexError):
        quorvel.read_data(sample_map, 99)


def tree(folder):
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


@pytest.mark.parametrize("which", ["sample_map", "damaged_map"])
def test_extract_writes_what_the_tool_writes(request, which, tmp_path):
    path = request.getfixturevalue(which)
    status, manifest, err = json_lines("extract", path, "-o", tmp_path / "tool", "--format", "json")
    result = quorvel.extract(path, tmp_path / "module")
    assert [w._asdict() for w in result.Written] == manifest
    assert tree(tmp_path / "module") == tree(tmp_path / "tool")
    failures = [line for line in err.splitlines() if line.startswith("quorvel: ")]
    assert [f"quorvel: {path}: {f.Message}" for f in result.Failed] == failures
    assert (status == 0) == (not result.Failed)

    # Again: every file is refused, as the tool refuses it, unless forced.
    again = quorvel.extract(path, tmp_path / "module", classes="bitm")
    assert again.Written == [] and [f.Number for f in again.Failed] == [1]
    assert "exists; not replaced" in again.Failed[0].Message
    assert (again.Failed[0].Kind, again.Failed[0].Size) == ("exists", 65536)
    forced = quorvel.extract(path, tmp_path / "module", classes="bitm", force=True)
    assert [w.Number for w in forced.Written] == [1]


def test_extract_never_follows_a_link_below_the_folder(sample_map, tmp_path):
    (tmp_path / "out").mkdir()
    (tmp_path / "elsewhere").mkdir()
    os.symlink(tmp_path / "elsewhere", tmp_path / "out" / "ui")
    result = quorvel.extract(sample_map, tmp_path / "out")
    assert [f.Number for f in result.Failed] == [1]
    assert "is a symbolic link; not followed" in result.Failed[0].Message
    assert result.Failed[0].Kind == "unsafe-place"
    assert list((tmp_path / "elsewhere").iterdir()) == []
    with pytest.raises(quorvel.PlaceError):
        quorvel.extract(sample_map, sample_map / "sub")


def test_layout_regions_are_a_sequence_equal_to_their_list(synthetic_map):
    import collections.abc
    import pickle

    regions = quorvel.layout(synthetic_map).Regions
    listed = regions.tolist()
    assert isinstance(regions, collections.abc.Sequence) and len(regions) == len(listed)
    assert regions == listed and list(regions) == listed and regions[-1] == listed[-1]
    assert regions[3:10:2] == listed[3:10:2] and list(reversed(regions)) == listed[::-1]
    assert regions.index(listed[7]) == 7 and regions.count(listed[7]) == 1 and listed[7] in regions
    assert regions != listed[:-1] and regions == quorvel.layout(synthetic_map).Regions
    assert pickle.loads(pickle.dumps(regions)) == listed
    with pytest.raises(IndexError):
        regions[len(listed)]
