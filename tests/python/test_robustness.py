"""What odd calls and odd paths do: never a crash, never a stray exception type, and memory
that stays small whatever the input's size."""

import os
import subprocess
import sys

import pytest

import quorvel
from conftest import make_map


def test_paths_that_are_not_utf8_raise_the_quorvel_error_with_the_same_bytes(tmp_path):
    missing = os.fsencode(tmp_path) + b"/caf\xe9.map"
    truncated = os.fsencode(tmp_path) + b"/tronqu\xe9.map"
    with open(truncated, "wb") as f:
        f.write(b"\0" * 100)
    for path in (missing, os.fsdecode(missing), truncated, os.fsdecode(truncated)):
        with pytest.raises(quorvel.Error) as raised:
            quorvel.Map(path)
        assert os.fsencode(raised.value.path) == os.fsencode(path)
        assert os.fsdecode(path) in str(raised.value)
    with pytest.raises(quorvel.EndOfStreamError) as raised:
        quorvel.Map.from_bytes(b"", b"\xff.map")
    assert os.fsencode(raised.value.path) == b"\xff.map"


def test_a_folder_that_is_not_utf8_is_extracted_to_and_named_with_its_bytes(sample_map, tmp_path):
    folder = os.fsencode(tmp_path) + b"/d\xe9j\xe0"
    first = quorvel.extract(sample_map, folder)
    assert first.Written and not first.Failed
    again = quorvel.extract(sample_map, os.fsdecode(folder))  # every file is there already
    assert len(again.Failed) == len(first.Written) and not again.Written
    for outcome in again.Failed:
        assert outcome.Kind == "exists" and os.fsdecode(folder) in outcome.Message
    assert os.listdir(os.fsencode(tmp_path)) == [b"d\xe9j\xe0"]
    assert quorvel.extract(sample_map, folder, force=True).Written == first.Written


def test_a_nul_in_a_path_is_a_value_error_as_open_raises_it(tmp_path):
    for path in (str(tmp_path / "a\0b.map"), os.fsencode(tmp_path / "a\0b.map")):
        with pytest.raises(ValueError, match="embedded null byte"):
            quorvel.Map(path)


def test_read_many_returns_every_outcome_whatever_one_path_does(sample_map, tmp_path):
    paths = [sample_map, b"\xff-missing.map", "nul\0.map", 42, tmp_path / "missing.map", sample_map]
    results = quorvel.read_many(paths, jobs=3)
    expected = [quorvel.Map, FileNotFoundError, ValueError, TypeError, FileNotFoundError, quorvel.Map]
    assert all(isinstance(r, kind) for r, kind in zip(results, expected)), results
    assert all(r.__traceback__ is None for r in results if isinstance(r, Exception))
    assert [type(r) for r in quorvel.iter_many(paths, jobs=2)] == [type(r) for r in results]


@pytest.mark.parametrize(
    "paths, jobs, error",
    [
        ("level.map", None, TypeError),
        (b"level.map", None, TypeError),
        ([], 2.5, TypeError),
        ([], "4", TypeError),
        ([], True, TypeError),
        ([], 0, ValueError),
        ([], -1, ValueError),
    ],
)
def test_read_many_checks_its_arguments(paths, jobs, error):
    with pytest.raises(error, match="paths|jobs"):
        quorvel.read_many(paths, jobs=jobs)
    with pytest.raises(error, match="paths|jobs"):
        list(quorvel.iter_many(paths, jobs=jobs))


ODD_CALLS = [
    "quorvel.Map.__new__(quorvel.Map).to_dict()",
    "quorvel.Map.__new__(quorvel.Map).FilePath",
    "quorvel.Map.__new__(quorvel.Map).PrimaryMagic",
    "quorvel.Map.__new__(quorvel.Map).Objects",
    "quorvel.Map.__new__(quorvel.Map).select()",
    "repr(quorvel.Map.__new__(quorvel.Map))",
    "quorvel.MapHeaderInfo.__new__(quorvel.MapHeaderInfo).FileSize",
    "quorvel.MapIndexHeaderInfo.__new__(quorvel.MapIndexHeaderInfo).MetaCount",
    "len(quorvel.MapObjectInfo.__new__(quorvel.MapObjectInfo))",
    "quorvel.MapObjectInfo.__new__(quorvel.MapObjectInfo).Name",
    "quorvel.IntColumn.__new__(quorvel.IntColumn).tolist()",
    "quorvel.StrColumn.__new__(quorvel.StrColumn)[0]",
]


@pytest.mark.parametrize("call", ODD_CALLS)
def test_an_object_never_initialised_raises_a_type_error(call):
    # In a process of its own: a crash would take the test run with it.
    code = f"import quorvel\ntry:\n    {call}\nexcept TypeError as e:\n    print('TypeError', e)\n"
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("TypeError quorvel.") and "never initialised" in done.stdout


def test_from_bytes_reads_a_large_mapping_in_place(sample_map, tmp_path):
    # The sample map, then a sparse gigabyte that is never read: touching it would fault in
    # (and count) every page.
    path = tmp_path / "big.map"
    with open(path, "wb") as f:
        f.write(sample_map.read_bytes())
        f.truncate(1 << 30)
    code = (
        "import mmap, resource, sys, quorvel\n"
        f"f = open({str(path)!r}, 'rb')\n"
        "view = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)\n"
        "m = quorvel.Map.from_bytes(view, 'big.map')\n"
        "assert len(m.Objects) == 7\n"
        "view.close()  # the Map keeps no reference to the buffer\n"
        # VmHWM, this process's own peak: getrusage's would count the forking parent's too.
        "print([l.split()[1] for l in open('/proc/self/status') if l.startswith('VmHWM')][0])\n"
    )
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert int(done.stdout) < 64 * 1024  # KiB


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda m, p: quorvel.read_data(p, "x"), TypeError),
        (lambda m, p: quorvel.read_data(p, -1), IndexError),
        (lambda m, p: m.select(name=5), TypeError),
        (lambda m, p: m.select(classes=[1]), TypeError),
        (lambda m, p: m.select(id=1.5), TypeError),
        (lambda m, p: m.select(id=True), TypeError),
        (lambda m, p: m.select(id=2**70), ValueError),
        (lambda m, p: quorvel.check(p, select=[3]), TypeError),
        (lambda m, p: quorvel.Map(42), TypeError),
        (lambda m, p: quorvel.Map.from_bytes("text"), TypeError),
    ],
)
def test_arguments_of_the_wrong_kind_raise_what_python_raises(sample_map, call, error):
    with pytest.raises(error):
        call(quorvel.Map(sample_map), sample_map)


@pytest.mark.parametrize("call", ["quorvel.Map(path)", "quorvel.check(path)", "quorvel.layout(path)"])
def test_memory_running_out_is_a_memory_error(tmp_path, call):
    # Under a limit on the address space a little above what the interpreter holds, at a few
    # heights: each call either reads the map or raises MemoryError, and the process lives on.
    path = make_map(tmp_path / "big.map", tags=300000)
    code = (
        "import resource, quorvel\n"
        f"path = {str(path)!r}\n"
        "size = [int(l.split()[1]) for l in open('/proc/self/status') if l.startswith('VmSize')][0]\n"
        "outcomes = []\n"
        "for extra in (8, 32, 64, 128):\n"
        "    limit = (size + extra * 1024) * 1024\n"
        "    resource.setrlimit(resource.RLIMIT_AS, (limit, resource.RLIM_INFINITY))\n"
        "    try:\n"
        f"        {call}\n"
        "        outcomes.append('read')\n"
        "    except MemoryError:\n"
        "        outcomes.append('MemoryError')\n"
        # The tag table's arrays say so in the library's own terms.
        "    except quorvel.ArrayCreationError:\n"
        "        outcomes.append('ArrayCreationError')\n"
        "    resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))\n"
        "print(' '.join(outcomes))\n"
    )
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    outcomes = done.stdout.split()
    assert len(outcomes) == 4, done.stdout
    assert set(outcomes) <= {"read", "MemoryError", "ArrayCreationError"}, done.stdout
    assert outcomes[0] != "read", done.stdout
    # Reading needs little past the table's arrays; checking and laying out need more.
    if call != "quorvel.Map(path)":
        assert "MemoryError" in outcomes, done.stdout
