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
