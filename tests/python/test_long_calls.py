"""Long calls on a big map stop on Ctrl-C (a SIGINT this process sends itself from a thread)
with KeyboardInterrupt, and extract() says what it wrote: on its progress calls, on its
result, and on the exception that stopped it."""

import functools
import itertools
import os
import signal
import subprocess
import sys
import threading
import time

import pytest

import quorvel
from conftest import MAKE_MAP, make_map


@pytest.fixture(scope="module")
def big_map(tmp_path_factory):
    return make_map(tmp_path_factory.mktemp("big") / "big.map", tags=300000)


def interrupted(call, on=1):
    """Runs call() while SIGINT comes every 2 ms; returns the KeyboardInterrupt it raised.
    Only the handler's `on`-th run raises, so none is left to strike after. `call` is called from C
    (starmap in list.extend) and its result kept from C: had it run to its end unheeding, the
    signal's handler would run only once its result is kept."""
    raised = []

    runs = []

    def once(signum, frame):
        runs.append(signum)
        if not raised and len(runs) >= on:
            raised.append(signum)
            raise KeyboardInterrupt

    done = threading.Event()

    def send():
        while not done.wait(0.002):
            signal.pthread_kill(threading.main_thread().ident, signal.SIGINT)

    previous = signal.signal(signal.SIGINT, once)
    sender = threading.Thread(target=send)
    sender.start()
    returned = []
    try:
        with pytest.raises(KeyboardInterrupt) as stopped:
            returned.extend(itertools.starmap(call, [()]))
    finally:
        raised.append(None)  # a run still to come raises no more
        done.set()
        sender.join()
        signal.signal(signal.SIGINT, previous)
    # Had the call run to its end, the signal would have struck only after it returned.
    assert returned == []
    return stopped.value


# The compiled calls themselves, with no Python frame between them and the C that keeps the
# result (see interrupted()).
@pytest.mark.parametrize(
    "call, args",
    [
        ("check", lambda p: (quorvel._quorvel._check, p, None, None, 100, False)),
        ("layout", lambda p: (quorvel._quorvel._layout, p)),
        ("MapFile.check", lambda p: (quorvel._quorvel._check, quorvel.MapFile(p), None, None, 0, False)),
        ("select-numbers", lambda p: (quorvel.Map(p)._select, None, "*a*b*", None, True, False)),
        ("select-tags", lambda p: (quorvel.Map(p)._select, None, "*", None, False, False)),
        # Nothing selected: the time goes in making every tag's path.
        ("extract-paths", lambda p: (quorvel._quorvel._extract, p, f"{p}-out", None, "none*", None, None, False, None)),
    ],
)
def test_long_calls_stop_on_ctrl_c(big_map, call, args):
    interrupted(functools.partial(*args(big_map)))


@pytest.fixture(scope="module")
def damaged_map(tmp_path_factory):
    """300,000 tags whose data is not within the file: as many findings, uncapped."""
    folder = tmp_path_factory.mktemp("damaged")
    listed = folder / "tags.list"
    listed.write_text("".join(f"bitm\t{i}\t-5\tn{i}\n" for i in range(300000)))
    path = folder / "damaged.map"
    subprocess.run([str(MAKE_MAP), str(path), "--tag-list", str(listed)], check=True)
    return path


def interrupted_from_outside(call, on):
    """As interrupted(), but the SIGINTs come from another process, so they come while the
    call holds the GIL too, and the handler's `on`-th run raises (its first comes before the
    call)."""
    runs = []

    def counted(signum, frame):
        runs.append(signum)
        if len(runs) == on:
            raise KeyboardInterrupt

    previous = signal.signal(signal.SIGINT, counted)
    code = f"import os, signal, time\nwhile True:\n    os.kill({os.getpid()}, signal.SIGINT)\n    time.sleep(0.002)"
    sender = subprocess.Popen([sys.executable, "-c", code])
    returned = []
    try:
        while not runs:
            time.sleep(0.001)
        with pytest.raises(KeyboardInterrupt) as stopped:
            returned.extend(itertools.starmap(call, [()]))
    finally:
        sender.kill()
        sender.wait()
        for _ in range(1000):  # what is still pending runs under `counted`, which raises no more
            pass
        signal.signal(signal.SIGINT, previous)
    assert returned == []
    return stopped.value


# The sender is a thread here: it runs only while the GIL is free. These make their records
# with the GIL held, and let it go now and then so that it runs: the handler's 4th run comes
# while they are made (a selection's matching takes a run or two).
@pytest.mark.parametrize(
    "call, args",
    [
        ("select", lambda m: (m._select, None, "*", None, False, False)),
        ("the table sliced", lambda m: (m.Objects.__getitem__, slice(None, None, -1))),
        ("to_dict", lambda m: (m.to_dict,)),
    ],
)
def test_records_made_with_the_gil_let_a_thread_send_ctrl_c(big_map, call, args):
    interrupted(functools.partial(*args(quorvel.Map(big_map))), on=4)


# The handler's 25th run comes once the checks are done (on this machine, after 14 runs), while
# the findings are sorted or their records made: both answer too.
def test_an_uncapped_check_stops_on_ctrl_c_while_its_findings_are_made(damaged_map):
    interrupted_from_outside(functools.partial(quorvel._quorvel._check, damaged_map, None, None, 0, False), 25)


def files_under(folder):
    return sorted(
        os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")
        for root, _, names in os.walk(folder)
        for name in names
    )


def test_ctrl_c_leaves_what_was_written_on_the_exception(synthetic_map, tmp_path):
    folder = tmp_path / "out"
    stopped = interrupted(
        functools.partial(quorvel._quorvel._extract, synthetic_map, folder, None, None, None, None, False, None)
    )
    written = stopped.extraction.Written
    assert sorted(w.Path for w in written) == files_under(folder)
    assert len(written) < len(quorvel.Map(synthetic_map).Objects)
    assert all(f.Kind == "stopped" for f in stopped.extraction.Failed)


def test_extract_takes_chosen_tags_and_tells_its_progress(sample_map, tmp_path):
    m = quorvel.Map(sample_map)
    told = []
    result = quorvel.extract(
        sample_map, tmp_path / "out", tags=[m.Objects[4], 1, 6], progress=lambda *call: told.append(call)
    )
    assert [w.Number for w in result.Written] == [4, 1, 6]
    assert told[-1] == (3, 3, sum(w.Size for w in result.Written))
    assert all(a[0] <= b[0] and a[2] <= b[2] for a, b in zip(told, told[1:]))
    # The filters narrow the tags given; a Tag of another map is refused before anything is written.
    only = quorvel.extract(sample_map, tmp_path / "again", classes="bitm", tags=range(len(m.Objects)))
    assert [w.Number for w in only.Written] == [t.Number for t in m.select(classes="bitm")]
    other = quorvel.Map.from_bytes(sample_map.read_bytes(), "other.map").Objects[0]._replace(Size=1)
    with pytest.raises(quorvel.MismatchError):
        quorvel.extract(sample_map, tmp_path / "none", tags=[other])
    assert not (tmp_path / "none").exists()


def test_what_progress_raises_stops_the_run_with_what_was_written(sample_map, tmp_path):
    def fail(done, total, size):
        raise RuntimeError("no more")

    with pytest.raises(RuntimeError, match="no more") as raised:
        quorvel.extract(sample_map, tmp_path / "out", progress=fail)
    written = raised.value.extraction.Written
    assert written and sorted(w.Path for w in written) == files_under(tmp_path / "out")
