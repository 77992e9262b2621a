"""A small typed script: `mypy --strict` must accept it against the module's stubs."""

import io
import sys

import numpy
from collections.abc import Sequence

import quorvel


def largest_tags(path: str, count: int) -> list[quorvel.Tag]:
    m = quorvel.Map(path)
    tags: list[quorvel.Tag] = sorted(m.Objects, key=lambda tag: tag.Size, reverse=True)
    return tags[:count]


def summary(m: quorvel.Map) -> str:
    offsets: list[int] = m.Objects.Offset.tolist()
    first: int = m.Objects.Identifier[0] if len(m.Objects) else 0
    names: list[str] = m.Objects.Name[0:3]
    header: int = m.Header.FileTableOffset + m.Index.TagsOffset
    as_json = m.to_dict()
    file_size: int = as_json["Header"]["FileSize"]
    sizes: Sequence[int] = m.Objects.Size
    classes: Sequence[str] = m.Objects.Class
    view = memoryview(m.Objects.Identifier)
    fields: dict[str, int] = m.Index._asdict()
    findings: list[quorvel.Finding] = quorvel.check(m.FilePath)
    identifiers = numpy.asarray(m.Objects.Identifier)
    again = quorvel.Map.from_bytes(numpy.zeros(0, dtype=numpy.uint8)) if len(identifiers) < 0 else m
    return (
        f"{m.FilePath} {m.PrimaryMagic} {len(offsets)} {first} {names} {header} "
        f"{as_json['FilePath']} {file_size} {len(sizes)} {len(classes)} {view.nbytes} "
        f"{len(fields)} {len(findings)} {again.FilePath}"
    )


def drawn(path: str) -> int:
    svg: str = quorvel.layout_svg(path)
    page = io.BytesIO()
    quorvel.report(path, page)
    quorvel.report(quorvel.MapFile.from_bytes(open(path, "rb").read(), path), "page.html")
    refused: list[quorvel.ExtractOutcome] = quorvel.extract(path, "out").Failed
    kinds: list[str] = [outcome.Kind for outcome in refused]
    omitted: int = quorvel.layout(path).OverlapsOmitted + quorvel.check(path)[0].Omitted
    name: str | None = quorvel.Map(path).Objects[0].Name
    return len(svg) + len(page.getvalue()) + len(kinds) + omitted + len(name or "")


def what_changed(a: str, b: str) -> list[str]:
    d: quorvel.MapDiff = quorvel.diff(a, quorvel.MapFile(b), data=True, key="name")
    digests: list[bytes | None] = quorvel.Map(a).hashes()
    lines = [f"{f.Status} {f.Field}: {f.Before} -> {f.After}" for f in d.Fields]
    for change in d.Tags:
        before: quorvel.Tag | None = change.Before
        first: int | None = change.FirstDifference
        lines.append(f"{change.Status} {before.Name if before else ''} {change.Rule} {first}")
    stats: list[quorvel.ClassStat] = d.Summary.Stat
    return lines + [d.Summary.Verdict, str(len(digests) + len(stats))]


def main(paths: list[str]) -> int:
    failed = 0
    for result in quorvel.read_many(paths, jobs=2):
        if isinstance(result, quorvel.Error):
            offset: int | None = result.offset
            print(f"{result.path}: {result} ({offset})", file=sys.stderr)
            failed += 1
        elif isinstance(result, quorvel.Map):
            print(summary(result))
    try:
        quorvel.Map.from_bytes(bytearray(16), path="memory")
    except quorvel.EndOfStreamError as error:
        print(error.message)
    except FileNotFoundError as error:
        print(error.filename)
    for tag in largest_tags(paths[0], 3):
        print(tag.Number, tag.Class, tag.Name or "(no name)", tag.FileOffset)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
