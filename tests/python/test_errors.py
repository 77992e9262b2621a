"""Every error kind, on maps damaged from a built one, against the tool's message for the same
file."""

import errno
import os
import pathlib
import struct

import pytest

import quorvel
from conftest import tool


def patched(sample_map, tmp_path, name, edits=(), cut=None):
    data = bytearray(pathlib.Path(sample_map).read_bytes())
    for offset, value in edits:
        data[offset : offset + 4] = struct.pack("<i", value)
    if cut is not None:
        del data[cut:]
    path = tmp_path / name
    path.write_bytes(bytes(data))
    return path


def header_word(sample_map, offset):
    return struct.unpack_from("<i", pathlib.Path(sample_map).read_bytes(), offset)[0]


INDEX_OFFSET, FILE_TABLE_OFFSET = 0x10, 0x2C4

CASES = [
    # name, damage, kind, offset, also
    ("cut.map", dict(cut=723), quorvel.EndOfStreamError, 720, EOFError),
    ("empty.map", dict(cut=0), quorvel.EndOfStreamError, 8, EOFError),
    ("negative-index.map", dict(edits=[(INDEX_OFFSET, -5)]), quorvel.OutOfRangeError, -5, None),
    ("negative-names.map", dict(edits=[(FILE_TABLE_OFFSET, -1)]), quorvel.OutOfRangeError, -1, None),
]


@pytest.mark.parametrize("name,damage,kind,offset,also", CASES, ids=[c[0] for c in CASES])
def test_damaged_maps_raise_their_kind_with_path_and_offset(
    sample_map, tmp_path, name, damage, kind, offset, also
):
    path = patched(sample_map, tmp_path, name, **damage)
    with pytest.raises(kind) as caught:
        quorvel.Map(path)
    error = caught.value
    assert isinstance(error, quorvel.Error) and type(error).__name__ == kind.__name__
    if also is not None:
        assert isinstance(error, also)
    assert (error.path, error.offset) == (str(path), offset)
    status, _, err = tool("info", path)
    assert status == 1 and err == f"quorvel: {error}\n"
    with pytest.raises(kind):
        quorvel.Map.from_bytes(path.read_bytes(), str(path))


def test_negative_tag_count_is_an_array_creation_error(sample_map, tmp_path):
    meta_count = header_word(sample_map, INDEX_OFFSET) + 24
    path = patched(sample_map, tmp_path, "count.map", edits=[(meta_count, -1)])
    with pytest.raises(quorvel.ArrayCreationError) as caught:
        quorvel.Map(path)
    assert caught.value.path == str(path) and caught.value.offset is not None
    assert tool("info", path)[2] == f"quorvel: {caught.value}\n"


def test_a_tag_count_past_the_file_is_the_end_of_the_stream(sample_map, tmp_path):
    meta_count = header_word(sample_map, INDEX_OFFSET) + 24
    path = patched(sample_map, tmp_path, "huge.map", edits=[(meta_count, 2**31 - 1)])
    with pytest.raises(quorvel.EndOfStreamError) as caught:
        quorvel.Map(path)
    assert tool("info", path)[2] == f"quorvel: {caught.value}\n"


def test_open_errors_are_the_os_errors_their_errno_says(tmp_path):
    missing = tmp_path / "missing.map"
    with pytest.raises(FileNotFoundError) as caught:
        quorvel.Map(missing)
    error = caught.value
    assert isinstance(error, quorvel.OpenError) and type(error) is quorvel.OpenError.FileNotFoundError
    assert (error.errno, error.strerror, error.filename) == (
        errno.ENOENT,
        os.strerror(errno.ENOENT),
        str(missing),
    )
    assert (error.path, error.offset) == (str(missing), None)
    assert str(error) == f"{missing}: cannot open for reading: {os.strerror(errno.ENOENT)}"

    with pytest.raises(IsADirectoryError) as caught:
        quorvel.Map(tmp_path)
    assert isinstance(caught.value, quorvel.OpenError) and caught.value.errno == errno.EISDIR


def test_a_device_is_not_seekable():
    if not os.path.exists(os.devnull):
        pytest.skip("no null device")
    with pytest.raises(quorvel.NotSeekableError) as caught:
        quorvel.Map(os.devnull)
    assert caught.value.path == os.devnull and caught.value.offset == 8


def test_errors_keep_their_kinds_apart():
    kinds = [
        quorvel.OpenError,
        quorvel.ReadError,
        quorvel.OutOfRangeError,
        quorvel.EndOfStreamError,
        quorvel.ArrayCreationError,
        quorvel.NotSeekableError,
    ]
    for kind in kinds:
        assert issubclass(kind, quorvel.Error) and issubclass(kind, Exception)
        assert [k for k in kinds if issubclass(kind, k)] == [kind]
    assert issubclass(quorvel.OpenError, OSError) and issubclass(quorvel.ReadError, OSError)
    assert not issubclass(quorvel.EndOfStreamError, OSError)


def _errors_of_every_kind(tmp_path, sample_map):
    errors = []
    for attempt in (
        lambda: quorvel.Map(tmp_path / "missing.map"),
        lambda: quorvel.Map(tmp_path),
        lambda: quorvel.Map.from_bytes(b"\0" * 100, "short.map"),
        lambda: quorvel.extract(sample_map, sample_map / "sub"),
    ):
        try:
            attempt()
        except quorvel.Error as error:
            errors.append(error)
    return errors


def _same(a, b):
    return (type(a), str(a), a.path, a.offset, getattr(a, "errno", None)) == (
        type(b), str(b), b.path, b.offset, getattr(b, "errno", None))


def test_every_error_pickles_to_an_equal_error(tmp_path, sample_map):
    import pickle

    errors = _errors_of_every_kind(tmp_path, sample_map)
    assert {type(e).__qualname__ for e in errors} >= {"OpenError.FileNotFoundError", "EndOfStreamError"}
    for error in errors:
        again = pickle.loads(pickle.dumps(error))
        assert _same(again, error), error
        assert isinstance(again, quorvel.Error)
    missing = pickle.loads(pickle.dumps(errors[0]))
    assert isinstance(missing, quorvel.OpenError) and isinstance(missing, FileNotFoundError)
    assert missing.errno == errno.ENOENT


def _open_missing(path):
    return quorvel.Map(path)


def test_errors_cross_a_process_pool(tmp_path):
    from concurrent.futures import ProcessPoolExecutor

    with ProcessPoolExecutor(max_workers=1) as pool:
        future = pool.submit(_open_missing, str(tmp_path / "missing.map"))
        with pytest.raises(FileNotFoundError) as raised:
            future.result()
    assert isinstance(raised.value, quorvel.OpenError)
    assert raised.value.path == str(tmp_path / "missing.map")
