"""layout_svg() and report() against the tool: the same bytes for the same map, read from its
path or its bytes; report's file replaced whole or not at all, and never the map."""

import io
import os
import subprocess

import pytest

import quorvel
from conftest import MAKE_MAP, tool

# A tag list for the map builder: markup, controls and ill-formed bytes in names, an empty
# name, and data not within the file.
HOSTILE_TAGS = (
    "bitm\t1\t16\tui\\\\</script><!--\\x01\\xff\\n\n"
    "snd!\t2\t0\t\n"
    "bitm\t3\t-5\t..\\\\..\\\\up & \"down\"\n"
)


@pytest.fixture(scope="module")
def maps(sample_map, synthetic_map, tmp_path_factory):
    folder = tmp_path_factory.mktemp("render")
    listed = folder / "hostile.list"
    listed.write_text(HOSTILE_TAGS)
    hostile = folder / "hostile.map"
    subprocess.run([str(MAKE_MAP), str(hostile), "--tag-list", str(listed)], check=True)
    cut = folder / "cut.map"
    cut.write_bytes(sample_map.read_bytes()[:-100])
    return {"sample": sample_map, "synthetic": synthetic_map, "hostile": hostile, "cut": cut}


@pytest.mark.parametrize("which", ["sample", "synthetic", "hostile", "cut"])
def test_the_picture_and_the_page_are_the_tools(maps, which, tmp_path):
    path = maps[which]
    status, svg, err = tool("layout", path, "--format", "svg")
    assert status == 0, err
    assert quorvel.layout_svg(path).encode() == svg
    assert quorvel.layout_svg(quorvel.MapFile.from_bytes(path.read_bytes(), str(path))).encode() == svg

    status, _, err = tool("report", path, "-o", tmp_path / "tool.html")
    assert status == 0, err
    page = (tmp_path / "tool.html").read_bytes()
    quorvel.report(path, tmp_path / "module.html")
    assert (tmp_path / "module.html").read_bytes() == page
    into = io.BytesIO()
    quorvel.report(quorvel.MapFile.from_bytes(memoryview(path.read_bytes()), str(path)), into)
    assert into.getvalue() == page
    assert sorted(os.listdir(tmp_path)) == ["module.html", "tool.html"]


def test_a_page_is_written_whole_or_not_at_all(maps, tmp_path):
    target = tmp_path / "page.html"
    target.write_bytes(b"before")
    with pytest.raises(quorvel.EndOfStreamError):
        quorvel.report(quorvel.MapFile.from_bytes(b"\0" * 100, "short.map"), target)
    assert target.read_bytes() == b"before"

    class Full(io.RawIOBase):
        def write(self, data):
            raise OSError(28, "No space left on device")

    with pytest.raises(OSError, match="No space left"):
        quorvel.report(maps["synthetic"], Full())
    assert os.listdir(tmp_path) == ["page.html"]


def test_report_refuses_the_map_itself_and_a_folder(maps, tmp_path):
    before = maps["sample"].read_bytes()
    with pytest.raises(quorvel.PlaceError, match="is the map itself"):
        quorvel.report(maps["sample"], maps["sample"])
    # A link to the map at the page's place is replaced, as the tool replaces it, never followed.
    os.symlink(maps["sample"], tmp_path / "link.html")
    quorvel.report(maps["sample"], tmp_path / "link.html")
    assert not (tmp_path / "link.html").is_symlink()
    (tmp_path / "link.html").unlink()
    assert maps["sample"].read_bytes() == before
    with pytest.raises(quorvel.PlaceError, match="is there and not a file") as raised:
        quorvel.report(maps["sample"], tmp_path)
    assert raised.value.path == str(tmp_path)
    assert os.listdir(tmp_path) == []
