"""The module's results, its stubs and the page's scripts hold to the library's descriptions of
the results: the same keys in the same order, nothing named on its own."""

import ast
import json
import re
from pathlib import Path

import pytest

import quorvel
from quorvel import _describe
from conftest import ROOT

DESCRIPTIONS = {r["Name"]: r for r in json.loads(quorvel._quorvel._descriptions())["Results"]}


def always(name):
    """The keys of a result's fields present without asking for hashes, in JSON order."""
    return [f["Key"] for f in DESCRIPTIONS[name]["Fields"] if f["When"] == "always"]


@pytest.mark.parametrize(
    "python, result",
    [
        (quorvel.Tag, "Tag"),
        (quorvel.Finding, "Finding"),
        (quorvel.Region, "Region"),
        (quorvel.Gap, "Gap"),
        (quorvel.Side, "Side"),
        (quorvel.Overlap, "Overlap"),
        (quorvel.Layout, "Layout"),
        (quorvel.ManifestLine, "ManifestLine"),
        (quorvel.Extracted, "ManifestLine"),
        (quorvel.ExtractOutcome, "ExtractOutcome"),
        (quorvel.MapHeaderInfo, "Header"),
        (quorvel.MapIndexHeaderInfo, "Index"),
    ],
)
def test_each_result_has_its_described_fields(python, result):
    assert list(python._fields) == always(result)


def test_to_dict_has_dumps_keys(sample_map):
    d = quorvel.Map(sample_map).to_dict()
    assert list(d) == always("Dump")
    assert list(d["Header"]) == always("Header") and list(d["Index"]) == always("Index")
    assert all(list(entry) == always("Entry") for entry in d["Objects"])


def stub_classes(text):
    """Each class of a stub with its annotated fields, or its properties, in order."""
    classes = {}
    for node in ast.parse(text).body:
        if isinstance(node, ast.ClassDef):
            classes[node.name] = [
                s.target.id if isinstance(s, ast.AnnAssign) else s.name
                for s in node.body
                if isinstance(s, ast.AnnAssign) and s.target.id != "_fields"
                or isinstance(s, ast.FunctionDef) and any(getattr(d, "id", "") == "property" for d in s.decorator_list)
            ]
    return classes


def test_the_stubs_are_made_from_the_descriptions():
    installed = (Path(quorvel.__file__).parent / "__init__.pyi").read_text()
    made = _describe.stub_file(_describe.load(quorvel._quorvel._descriptions()), (ROOT / "python" / "quorvel.pyi.in").read_text())
    assert installed == made
    committed = (ROOT / "python" / "quorvel" / "__init__.pyi").read_text()
    assert committed == made, (
        "python/quorvel/__init__.pyi is not what the descriptions make: write it again with "
        "python3 python/quorvel/_describe.py BUILD/tools/describe/quorvel_describe "
        "python/quorvel.pyi.in python/quorvel/__init__.pyi --write"
    )
    classes = stub_classes(made)
    for name in ("Tag", "Finding", "Region", "Gap", "Side", "Overlap", "Layout", "ManifestLine", "ExtractOutcome"):
        assert classes[name] == list(getattr(quorvel, name)._fields), name
    assert classes["MapHeaderInfo"] == always("Header")
    assert classes["_EntryDict"] == always("Entry") and classes["_DumpDict"] == always("Dump")


# What each of the scripts' names holds of the page's data: the data itself, its tag columns
# (packed, and as the page unpacks them), why it could not be read, and the records its lists
# hold (a and b: two regions compared).
HOLDS = {
    "data": "PageData",
    "packed": "PageTags",
    "columns": "PageTags",
    "T": "PageTags",
    "failure": "ReadFailure",
    "finding": "PageFinding",
    "region": "Region",
    "r": "Region",
    "a": "Region",
    "b": "Region",
    "gap": "Gap",
    "overlap": "Overlap",
    "side": "Side",
}
# What the page works out itself from what the data declares (PageTags says how).
WORKED_OUT = {"PageTags": {"FileOffset"}}


def test_the_page_reads_only_keys_the_data_declares():
    read = {}
    for script in sorted((ROOT / "report" / "script").glob("*.js")):
        # A data key is capitalised; what the scripts' own objects and the browser's have is
        # not, but for the constructors (Math.max, Object.entries), which are.
        for name, key in re.findall(r"(?<![\w.])([a-z]\w*|T)\.([A-Z]\w*)", script.read_text()):
            read.setdefault(name, set()).add(key)
    unknown = set(read) - set(HOLDS)
    assert not unknown, f"the scripts read data keys through {sorted(unknown)}: add them to HOLDS"
    for name, keys in read.items():
        declared = {f["Key"] for f in DESCRIPTIONS[HOLDS[name]]["Fields"]} | WORKED_OUT.get(HOLDS[name], set())
        assert keys <= declared, f"{name} ({HOLDS[name]}) has no {sorted(keys - declared)}"
    # Every record the page's data holds has its name above, but the two records the page
    # shows whole (Object.entries).
    held = {f["Of"] for r in HOLDS.values() for f in DESCRIPTIONS[r]["Fields"] if f["Of"]}
    assert held - {"Header", "Index"} <= set(HOLDS.values())
