"""report() of a map whose table cannot be read: the tool's page of it (same bytes), to a path
or a binary file, and then the map's own error, as Map(path) raises it."""

import io
import os
import struct

import pytest

import quorvel
from conftest import tool

INDEX_OFFSET = 0x10


def damaged(sample_map, folder, name, count=None, cut=None):
    data = bytearray(sample_map.read_bytes())
    index = struct.unpack_from("<i", data, INDEX_OFFSET)[0]
    if count is not None:
        struct.pack_into("<i", data, index + 24, count)
    if cut is not None:
        del data[index + cut :]
    path = folder / name
    path.write_bytes(bytes(data))
    return path


CASES = [
    # name, damage (relative to the index header)
    ("count.map", dict(count=2**28, cut=40 + 16 * 3)),  # cut inside the tag table
    ("negative.map", dict(count=-1)),
    ("index.map", dict(cut=10)),  # cut inside the index header
]


@pytest.fixture(scope="module")
def unreadable(sample_map, tmp_path_factory):
    folder = tmp_path_factory.mktemp("unreadable")
    maps = {}
    for name, damage in CASES:
        path = damaged(sample_map, folder, name, **damage)
        status, _, err = tool("report", path, "-o", folder / (name + ".html"))
        assert status == 1, err
        with pytest.raises(quorvel.Error) as raised:
            quorvel.Map(path)
        maps[name] = (path, (folder / (name + ".html")).read_bytes(), raised.value)
    return maps


@pytest.mark.parametrize("name", [c[0] for c in CASES])
@pytest.mark.parametrize("to", ["path", "bytes path", "file"])
def test_an_unreadable_map_gets_the_tools_page_then_its_error(unreadable, tmp_path, name, to):
    path, page, error = unreadable[name]
    target = tmp_path / "page.html"
    target.write_bytes(b"before")
    into = io.BytesIO()
    out = {"path": target, "bytes path": os.fsencode(target), "file": into}[to]
    with pytest.raises(type(error)) as raised:
        quorvel.report(path, out)
    assert str(raised.value) == str(error)
    assert (raised.value.path, raised.value.offset) == (error.path, error.offset)
    written = into.getvalue() if to == "file" else target.read_bytes()
    assert written == page
    assert os.listdir(tmp_path) == ["page.html"]  # no temporary left


def test_a_map_that_changed_under_a_map_file_gets_the_page_of_its_error(sample_map, tmp_path):
    path = tmp_path / "changing.map"
    path.write_bytes(sample_map.read_bytes())
    into = io.BytesIO()
    with quorvel.MapFile(path) as file:
        os.truncate(path, 5000)
        with pytest.raises(quorvel.MapChangedError) as raised:
            quorvel.report(file, into)
    assert b'"Unreadable":{"Message":' in into.getvalue()
    assert str(raised.value).encode() in into.getvalue()


def test_a_map_that_cannot_be_opened_gets_no_page(tmp_path):
    target = tmp_path / "page.html"
    target.write_bytes(b"before")
    into = io.BytesIO()
    for out in (target, into):
        with pytest.raises(quorvel.OpenError):
            quorvel.report(tmp_path / "missing.map", out)
    assert target.read_bytes() == b"before" and into.getvalue() == b""
    assert os.listdir(tmp_path) == ["page.html"]
