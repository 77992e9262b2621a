"""MapFile: a map opened once, its tags' data read from the same file as often as asked, each
read equal to the file's own bytes; what it refuses, and the calls that read through it."""

import mmap
import os
import struct
import subprocess
import sys

import pytest

import quorvel
from conftest import make_map


def file_bytes(path, tag):
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as view:
        return bytes(view[tag.FileOffset : tag.FileOffset + tag.Size])


@pytest.mark.parametrize("which", ["sample_map", "synthetic_map"])
def test_every_way_of_reading_gives_the_files_bytes(request, which):
    path = request.getfixturevalue(which)
    tags = list(quorvel.Map(path).Objects)
    expected = [file_bytes(path, tag) for tag in tags]
    with quorvel.MapFile(path) as f:
        assert f.map == quorvel.Map(path) and len(f) == len(tags)
        assert [f.read_data(tag) for tag in tags] == expected
        assert [f.read_data(tag.Number) for tag in tags] == expected
        assert [(t, bytes(d)) for t, d in f.iter_data()] == list(zip(tags, expected))
        # Given tags and numbers, in any order, a tag more than once.
        order = [5, 0, 5, tags[2], len(tags) - 1]
        got = [(t.Number, bytes(d)) for t, d in f.iter_data(order)]
        assert got == [(n, expected[n]) for n in (5, 0, 5, 2, len(tags) - 1)]
        buffer = bytearray(tags[1].Size + 3)
        assert f.read_into(tags[1], buffer, offset=3) == tags[1].Size
        assert buffer[3:] == expected[1]
    assert f.closed
    with pytest.raises(ValueError, match="closed"):
        f.read_data(0)


def test_from_bytes_reads_in_place_and_holds_the_buffer_while_open(sample_map):
    data = bytearray(sample_map.read_bytes())
    f = quorvel.MapFile.from_bytes(data, "held.map")
    assert f.path == "held.map" and f.map.FilePath == "held.map"
    assert f.read_data(1) == file_bytes(sample_map, quorvel.Map(sample_map).Objects[1])
    assert f.check() == [finding._replace(FilePath="held.map") for finding in quorvel.check(sample_map)]
    with pytest.raises(BufferError):
        data.extend(b"more")  # the map's bytes cannot move under it
    f.close()
    data.extend(b"more")


def test_a_tag_is_refused_unless_it_is_this_maps(sample_map, synthetic_map):
    other = quorvel.Map(synthetic_map).Objects[3]
    with quorvel.MapFile(sample_map) as f:
        cases = [
            (other, quorvel.MismatchError, "not this map's tag 3"),
            (99, quorvel.TagNumberError, "99"),
            (-1, IndexError, "not a tag number"),
            (True, TypeError, "tag must be"),
            ("1", TypeError, "tag must be"),
        ]
        for tag, error, words in cases:
            with pytest.raises(error, match=words):
                f.read_data(tag)
            with pytest.raises(error, match=words):
                quorvel.read_data(sample_map, tag)
        # A MismatchError is a ValueError, a TagNumberError an IndexError.
        with pytest.raises(ValueError):
            list(f.iter_data([0, other]))
        with pytest.raises(IndexError):
            f.read_into(99, bytearray(10))
        for buffer, offset, error in [(b"x" * 99999, 0, TypeError), (bytearray(4), 0, ValueError),
                                      (bytearray(70000), -1, ValueError), (bytearray(70000), True, TypeError)]:
            with pytest.raises(error):
                f.read_into(1, buffer, offset)


def test_data_not_within_the_file_is_raised_when_it_is_reached(sample_map, tmp_path):
    cut = tmp_path / "cut.map"
    cut.write_bytes(sample_map.read_bytes()[:-100])
    tags = quorvel.Map(cut).Objects
    last = len(tags) - 1
    with quorvel.MapFile(cut) as f:
        with pytest.raises(quorvel.DataNotWithinFileError) as raised:
            f.read_data(last)
        assert raised.value.offset == tags[last].FileOffset
        read = []
        with pytest.raises(quorvel.DataNotWithinFileError):
            for tag, data in f.iter_data():
                read.append(tag.Number)
        assert read == list(range(last))


def test_a_changed_file_is_refused_not_read(sample_map, tmp_path):
    path = tmp_path / "changing.map"
    path.write_bytes(sample_map.read_bytes())
    with quorvel.MapFile(path) as f:
        assert f.read_data(0) is not None
        with open(path, "r+b") as w:
            w.seek(0, os.SEEK_END)
            w.write(b"grown")
        for call in (lambda: f.read_data(0), lambda: list(f.iter_data()), f.check, f.layout):
            with pytest.raises(quorvel.MapChangedError):
                call()


def test_bytes_are_paths_everywhere_and_other_buffers_are_refused(sample_map, tmp_path):
    as_bytes = os.fsencode(sample_map)
    m = quorvel.Map(sample_map)
    assert quorvel.Map(as_bytes) == m
    assert quorvel.MapFile(as_bytes).map == m
    assert quorvel.check(as_bytes) == quorvel.check(sample_map)
    assert quorvel.layout(as_bytes) == quorvel.layout(sample_map)
    assert quorvel.layout_svg(as_bytes) == quorvel.layout_svg(sample_map)
    assert quorvel.read_data(as_bytes, 1) == quorvel.read_data(sample_map, 1)
    assert len(quorvel.extract(as_bytes, os.fsencode(tmp_path / "out")).Written) == len(m.Objects)
    data = sample_map.read_bytes()
    for call in (quorvel.check, quorvel.layout, quorvel.layout_svg, quorvel.MapFile):
        for buffer in (bytearray(data), memoryview(data)):
            with pytest.raises(TypeError, match="from_bytes"):
                call(buffer)


def test_memory_running_out_is_a_memory_error_and_a_tag_is_held_once(tmp_path):
    # One tag of 2^31 - 1 bytes, the file sparse: read under a limit on the address space, and
    # a 64 MiB one read with the peak measured.
    path = make_map(tmp_path / "huge.map")
    m = quorvel.Map(path)
    data = bytearray(path.read_bytes())
    tags_offset = m.Index.TagsOffset
    at = m.Objects[1].FileOffset
    for size, name in ((2**31 - 1, "huge.map"), (64 << 20, "big.map")):
        struct.pack_into("<i", data, tags_offset + 16 * 1 + 12, size)
        target = tmp_path / name
        target.write_bytes(data)
        with open(target, "r+b") as f:
            f.truncate(max(len(data), at + size))
        struct.pack_into("<i", data, tags_offset + 16 * 1 + 12, m.Objects[1].Size)
    code = (
        "import resource, quorvel\n"
        f"f = quorvel.MapFile({str(tmp_path / 'huge.map')!r})\n"
        "size = [int(l.split()[1]) for l in open('/proc/self/status') if l.startswith('VmSize')][0]\n"
        "resource.setrlimit(resource.RLIMIT_AS, ((size + 256 * 1024) * 1024, resource.RLIM_INFINITY))\n"
        "try:\n"
        "    f.read_data(1)\n"
        "    print('read')\n"
        "except MemoryError:\n"
        "    print('MemoryError')\n"
        "resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))\n"
        f"g = quorvel.MapFile({str(tmp_path / 'big.map')!r})\n"
        "peak = lambda: [int(l.split()[1]) for l in open('/proc/self/status') if l.startswith('VmHWM')][0]\n"
        "before = peak()\n"
        "data = g.read_data(1)\n"
        "print(len(data), peak() - before)\n"
    )
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    outcome, sizes = done.stdout.splitlines()
    assert outcome == "MemoryError"
    size, grown = map(int, sizes.split())
    assert size == 64 << 20
    assert grown < (64 << 10) * 5 // 4  # KiB: one copy, not two
