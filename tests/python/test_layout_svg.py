"""quorvel layout --format svg: well-formed, self-contained XML whose shapes match the regions;
many tags drawn as one band; the README's picture of the sample map is the tool's own."""

import json
import subprocess
import xml.etree.ElementTree as ET

import pytest

from conftest import MAKE_MAP, ROOT, TOOL, make_map, tool

SVG = "{http://www.w3.org/2000/svg}"


def svg_of(path, cwd=None):
    done = subprocess.run([str(TOOL), "layout", str(path), "--format", "svg"], capture_output=True, cwd=cwd)
    assert done.returncode == 0, done.stderr
    return done.stdout


def titles(root, kind):
    return [t.text for t in root.iter(SVG + "title") if t.text and t.text.startswith(kind)]


def assert_self_contained(root):
    for element in root.iter():
        assert element.tag.replace(SVG, "") not in ("script", "foreignObject", "image", "use")
        for name in element.attrib:
            assert not name.lower().startswith("on"), name
            assert "href" not in name, name


def test_the_shapes_are_the_regions(sample_map):
    root = ET.fromstring(svg_of(sample_map))
    assert_self_contained(root)
    _, out, _ = tool("layout", sample_map, "--format", "json")
    layout = json.loads(out)
    shapes = [r for r in root.iter(SVG + "rect") if r.find(SVG + "title") is not None]
    described = [r.find(SVG + "title").text for r in shapes]
    for region in layout["Regions"]:
        if region["Kind"] == "tag":
            name = region["Name"] or "(no name)"
            expected = f"tag {region['Number']} {name} ("
        else:
            expected = f"{region['Kind']}: "
        assert sum(d.startswith(expected) for d in described) == 1, expected
    assert len(titles(root, "gap:")) == len(layout["Gaps"])
    assert not layout["Overlaps"] and not [d for d in described if " share " in d]


def test_a_damaged_map_shows_overlaps_and_what_runs_past_the_end(sample_map, tmp_path):
    data = bytearray(sample_map.read_bytes())
    data[0x2C4:0x2C8] = (2048 + 32 + 16).to_bytes(4, "little")  # names inside the tag table
    path = tmp_path / "damaged.map"
    path.write_bytes(bytes(data[:-100]))
    root = ET.fromstring(svg_of(path))
    warnings = [r for r in root.iter(SVG + "rect") if r.get("fill") == "#d62728"]
    described = [r.find(SVG + "title").text for r in warnings if r.find(SVG + "title") is not None]
    assert any("tag-table and names share" in d for d in described)
    assert any(d.startswith("meta:") and "past the end" in d for d in described)


def test_many_tags_are_one_band(tmp_path):
    path = make_map(tmp_path / "many.map", tags=100_000)
    svg = svg_of(path)
    assert len(svg) < 2_000_000
    root = ET.fromstring(svg)
    assert_self_contained(root)
    band = titles(root, "")
    counted = sum(int(t.split()[0]) for t in band if t.split()[0].isdigit() and " tags in " in t)
    assert 100_000 <= counted < 100_000 * 3  # a tag that straddles bins counts in each
    assert len(list(root.iter(SVG + "rect"))) < 1000


def test_the_readme_picture_is_the_tools_own(tmp_path):
    make_map(tmp_path / "sample.map")
    picture = ROOT / "doc" / "sample-layout.svg"
    assert svg_of("sample.map", cwd=tmp_path) == picture.read_bytes(), (
        f"remake it: cd $(mktemp -d) && {MAKE_MAP} sample.map && "
        f"{TOOL} layout sample.map --format svg > {picture}"
    )


def rects_titled(root, prefix):
    return [r for r in root.iter(SVG + "rect") if (r.findtext(SVG + "title") or "").startswith(prefix)]


def test_up_to_200_tags_each_get_a_stretch_a_number_and_a_table_row(tmp_path):
    path = make_map(tmp_path / "two-hundred.map", tags=200)
    root = ET.fromstring(svg_of(path))
    assert_self_contained(root)
    for number in range(200):
        shapes = rects_titled(root, f"tag {number} ")
        assert shapes, number
        assert float(shapes[0].get("width")) >= 12 - 0.05, number
    labels = {t.text for t in root.iter(SVG + "text")}
    assert {str(n) for n in range(200)} <= labels
    assert "Region" in labels and "Length" in labels  # the table's head
    # Neighbours told apart: two shades in turn, with an edge.
    fills = [r.get("fill") for r in root.iter(SVG + "rect") if (r.findtext(SVG + "title") or "").startswith("tag ")]
    assert len(set(fills)) >= 2
    assert all(r.get("stroke") == "white" for r in rects_titled(root, "tag "))


def test_what_lies_past_the_end_is_one_stretch_however_many_tags(tmp_path):
    path = make_map(tmp_path / "many.map", tags=100_000)
    data = path.read_bytes()
    index = int.from_bytes(data[0x10:0x14], "little")
    meta_start = int.from_bytes(data[0x14:0x18], "little")
    cut = tmp_path / "cut.map"
    cut.write_bytes(data[: index + meta_start])  # every tag's data past the end
    svg = svg_of(cut)
    assert len(svg) < 1_000_000
    root = ET.fromstring(svg)
    past = [t.text for t in root.iter(SVG + "text") if t.text and t.text.endswith("bytes past the end")]
    assert len(past) == 1
    assert len(list(root.iter(SVG + "line"))) < 200
    assert len(list(root.iter(SVG + "rect"))) < 1000
    largest = [t for t in root.iter(SVG + "title") if (t.text or "").endswith("largest")]
    assert len(largest) == 20


def test_overlaps_name_both_sides_and_tags_over_the_structure_are_hatched(sample_map, tmp_path):
    data = bytearray(sample_map.read_bytes())
    index = int.from_bytes(data[0x10:0x14], "little")
    magic = int.from_bytes(data[index : index + 4], "little", signed=True) - (index + 32)
    tags = int.from_bytes(data[index + 8 : index + 12], "little", signed=True) - magic
    secondary = int.from_bytes(data[tags + 8 : tags + 12], "little", signed=True) - (
        index + int.from_bytes(data[0x14:0x18], "little"))
    # Tag 1's data over the tag table; tag 2's over tag 0's.
    data[tags + 16 + 8 : tags + 16 + 12] = (tags + secondary).to_bytes(4, "little", signed=True)
    data[tags + 32 + 8 : tags + 32 + 12] = data[tags + 8 : tags + 12]
    path = tmp_path / "over.map"
    path.write_bytes(bytes(data))
    root = ET.fromstring(svg_of(path))
    assert rects_titled(root, "tag 1 ") and any(r.get("fill") == "url(#hatch)" for r in rects_titled(root, "tag 1 "))
    overlap_labels = [t.text for t in root.iter(SVG + "text") if t.text and "\u00d7" in t.text]
    assert "1\u00d70" in overlap_labels  # tag 1, over the table, reaches over tag 0 too
