"""What changed between two maps (quorvel.diff), and each tag's SHA-256 (Map.hashes): the
results are the namedtuples the descriptions make, so that a MapDiff's parts, as dicts, are the
lines of `quorvel diff --format json`."""

from . import _quorvel

KEYS = ("auto", "name", "id", "position")


def _threads(threads):
    # The package's own rule for threads, read when called: it is defined by then. More
    # threads than a size_t holds are as many as the library can start.
    from . import _checked_threads

    return min(_checked_threads(threads), _MOST_THREADS)


_MOST_THREADS = 2**31 - 1


def _flag(value, name):
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be a bool, not {type(value).__name__}")
    return value


def _made(results, plain):
    """The namedtuples of the plain values the compiled layer gives."""
    change = results["TagChange"]
    summary = plain["Summary"]
    return results["MapDiff"](
        PathA=plain["PathA"],
        PathB=plain["PathB"],
        DataCompared=plain["DataCompared"],
        Fields=[results["FieldChange"](**field) for field in plain["Fields"]],
        Tags=[change(**tag) for tag in plain["Tags"]],
        Summary=results["DiffSummary"](
            **{**summary, "Stat": [results["ClassStat"](**stat) for stat in summary["Stat"]]}
        ),
    )


def diff(results, a, b, data=False, key=None, *, stat=False, threads=None):
    if key is not None and key not in KEYS:
        raise ValueError(f"key must be one of {', '.join(KEYS)} or None, not {key!r}")
    plain = _quorvel._diff(a, b, _flag(data, "data"), key, _threads(threads), _flag(stat, "stat"))
    return _made(results, plain)


def hashes(map_, threads=None):
    return _quorvel._hashes(map_, _threads(threads))


def source_hashes(source, threads=None):
    return _quorvel._source_hashes(source, _threads(threads))
