"""The library's defaults and names (CHECKS, the cap), many maps at once as the tool runs them,
and wrong arguments: each a TypeError or ValueError that names the parameter."""

import json

import pytest

import quorvel
from conftest import tool


def test_checks_are_named_with_their_severities(tmp_path, sample_map):
    with pytest.raises(ValueError) as raised:
        quorvel.check(sample_map, select="nonsense")
    listed = str(raised.value).split("the checks are ", 1)[1]
    assert list(quorvel.CHECKS) == [name.strip(" .") for name in listed.split(",")]
    assert set(quorvel.CHECKS.values()) == {"error", "warning"}
    # Each finding's severity is its check's.
    damaged = tmp_path / "damaged.map"
    damaged.write_bytes(sample_map.read_bytes()[:-100])
    findings = quorvel.check(damaged)
    assert findings and all(f.Severity == quorvel.CHECKS[f.Check] for f in findings)
    # Names separated by commas, as the tool's --select takes them.
    assert quorvel.check(damaged, select="cut,past-end") == quorvel.check(damaged, select=["cut", "past-end"])


def test_check_many_is_the_tools_run_over_the_same_maps(sample_map, synthetic_map, tmp_path):
    cut = tmp_path / "cut.map"
    cut.write_bytes(sample_map.read_bytes()[:-100])
    short = tmp_path / "short.map"
    short.write_bytes(b"\0" * 100)
    paths = [sample_map, short, cut, tmp_path / "missing.map", synthetic_map]
    _, out, _ = tool("check", *paths, "--format", "json", "--jobs", "2")
    lines = [json.loads(line) for line in out.decode().splitlines()]
    expected = [line for line in lines if "Check" in line]
    for threads in (1, 3):
        got = quorvel.check_many(paths, threads=threads)
        assert len(got) == len(paths)
        assert [f._asdict() for findings in got for f in findings] == expected
    assert [f.Check for f in got[1]] == ["unreadable"] and got[1][0].Offset is not None
    assert got[3][0].Check == "unreadable" and got[3][0].Offset is None

    layouts = quorvel.layout_many(paths, threads=2)
    assert layouts[0] == quorvel.layout(sample_map) and layouts[4] == quorvel.layout(synthetic_map)
    assert isinstance(layouts[1], quorvel.EndOfStreamError) and isinstance(layouts[3], FileNotFoundError)


@pytest.mark.parametrize(
    "call, error, words",
    [
        (lambda m, p: quorvel.check(p, max_per_check=-1), ValueError, "max_per_check"),
        (lambda m, p: quorvel.check(p, max_per_check=True), TypeError, "max_per_check"),
        (lambda m, p: quorvel.check(p, select=[3]), TypeError, "select"),
        (lambda m, p: quorvel.check(p, ignore=b"cut"), TypeError, "ignore"),
        (lambda m, p: quorvel.check(p, select="\udcff"), ValueError, "select"),
        (lambda m, p: quorvel.check(p, nonsense=1), TypeError, "nonsense"),
        (lambda m, p: quorvel.check(bytearray(b"x")), TypeError, "from_bytes"),
        (lambda m, p: quorvel.check(42), TypeError, "source"),
        (lambda m, p: quorvel.check_many(p), TypeError, "paths"),
        (lambda m, p: quorvel.check_many([p], threads=0), ValueError, "threads"),
        (lambda m, p: quorvel.check_many([p], select="nonsense"), ValueError, "the checks are"),
        (lambda m, p: m.select(classes="bitm,snd!"), ValueError, "classes: the class code 'bitm,snd!'"),
        (lambda m, p: m.select(classes=b"bitm"), TypeError, "classes"),
        (lambda m, p: m.select(classes=[1]), TypeError, "classes"),
        (lambda m, p: m.select(name=5), TypeError, "name"),
        (lambda m, p: m.select(name="\udcff"), ValueError, "name"),
        (lambda m, p: m.select(id=True), TypeError, "id"),
        (lambda m, p: m.select(id=1.5), TypeError, "id"),
        (lambda m, p: m.select(id=2**70), ValueError, "id"),
        (lambda m, p: m.select(id=[]), ValueError, "id"),
        (lambda m, p: m.select(as_numbers=1), TypeError, "as_numbers"),
        (lambda m, p: m.select(as_numbers=True, mask=True), ValueError, "as_numbers and mask"),
        (lambda m, p: m.select(nonsense=1), TypeError, "nonsense"),
        (lambda m, p: quorvel.extract(p, "out", force=1), TypeError, "force"),
        (lambda m, p: quorvel.extract(p, "out", progress=3), TypeError, "progress"),
        (lambda m, p: quorvel.extract(p, "out", tags="1"), TypeError, "tags"),
        (lambda m, p: quorvel.MapFile(p).read_data(tag=1, extra=2), TypeError, "extra"),
        (lambda m, p: quorvel.MapFile(p).iter_data(5), TypeError, "tags"),
        (lambda m, p: quorvel.MapFile(3), TypeError, "path"),
        (lambda m, p: quorvel.MapFile(), TypeError, "missing required argument 'path'"),
        (lambda m, p: quorvel.MapFile(p, pat=1), TypeError, "unexpected keyword argument 'pat'"),
        (lambda m, p: quorvel.MapFile.from_bytes(b"", None), TypeError, "path"),
        (lambda m, p: quorvel.MapFile.from_bytes("text"), TypeError, "data"),
        (lambda m, p: quorvel.extract(p, 5), TypeError, "folder must be a path"),
        (lambda m, p: quorvel.extract(p, "out\0"), ValueError, "folder: embedded null byte"),
        (lambda m, p: quorvel.check("\ud800.map"), ValueError, "source: .*surrogates"),
        (lambda m, p: quorvel.diff(p, p, data=1), TypeError, "data must be a bool"),
        (lambda m, p: quorvel.diff(p, p, stat="yes"), TypeError, "stat must be a bool"),
        (lambda m, p: quorvel.diff(p, p, threads=True), TypeError, "threads"),
        (lambda m, p: m.hashes(threads=0), ValueError, "threads"),
        (lambda m, p: quorvel.Map(3), TypeError, "path must be a path"),
        (lambda m, p: quorvel.Map("a.map\0"), ValueError, "path: embedded null byte"),
        (lambda m, p: quorvel.Map.from_bytes(3), TypeError, "data must be a bytes-like object"),
        (lambda m, p: quorvel.Map.from_bytes(b"", 3), TypeError, "path must be a path"),
        (lambda m, p: quorvel.check_many(None), TypeError, "paths must be an iterable of paths, not NoneType"),
        (lambda m, p: quorvel.layout_many(5), TypeError, "paths must be an iterable"),
        (lambda m, p: quorvel.read_many(5), TypeError, "paths must be an iterable"),
        (lambda m, p: quorvel.iter_many(5), TypeError, "paths must be an iterable"),  # at the call
        (lambda m, p: quorvel.iter_many([p], jobs=0), ValueError, "jobs"),
        (lambda m, p: quorvel.report(p, 5), TypeError, "out must be a path or a binary file"),
    ],
)
def test_a_wrong_argument_is_named(sample_map, tmp_path, monkeypatch, call, error, words):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(error, match=words):
        call(quorvel.Map(sample_map), sample_map)
    assert not (tmp_path / "out").exists()


def test_select_gives_numbers_a_mask_or_any_of_several_identifiers(sample_map):
    m = quorvel.Map(sample_map)
    tags = m.select(name="*u*")
    numbers = [t.Number for t in tags]
    assert m.select(name="*u*", as_numbers=True) == numbers
    ids = [m.Objects[1].Identifier, hex(m.Objects[4].Identifier & 0xFFFFFFFF)]
    assert m.select(id=ids, as_numbers=True) == [1, 4]
    numpy = pytest.importorskip("numpy")
    mask = m.select(name="*u*", mask=True)
    assert mask.dtype == numpy.bool_ and len(mask) == len(m.Objects)
    assert list(numpy.flatnonzero(mask)) == numbers


def test_more_threads_than_a_size_t_holds_are_as_many_as_can_start(sample_map):
    m = quorvel.Map(sample_map)
    assert m.hashes(threads=2**70) == m.hashes(threads=1)
    assert quorvel.MapFile(sample_map).hashes(threads=2**70) == m.hashes(threads=1)
    assert quorvel.diff(sample_map, sample_map, data=True, threads=2**70) == quorvel.diff(sample_map, sample_map, data=True)
