#!/usr/bin/env python3
"""Draws the modules of the tree and what includes what, from the sources' own #include lines,
as an SVG picture (doc/modules.svg):

    python3 tools/module-graph.py doc/modules.svg          # writes the picture
    python3 tools/module-graph.py --check doc/modules.svg  # fails if it is not current

A module is a folder of quorvel/ (its files directly under quorvel/, and quorvel/internal/, are
"base"); the render library is quorvel/render/; the front ends are the tool (cli/), the Python module (python/) and
the fuzz targets (fuzz/). Inside the library an arrow is drawn only where no longer path says the
same, so that the picture stays readable; a front end's arrow to the library stands for all the
modules it includes, named in its tooltip. --check also fails when anything but the tool
includes the tool's own code (cli/): the tool's code is the tool's alone.
"""

import argparse
import os
import re
import sys
from collections import defaultdict
from pathlib import Path
from xml.sax.saxutils import escape

ROOT = Path(__file__).resolve().parent.parent
SCANNED = ["quorvel", "cli", "python", "fuzz"]
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# The targets outside the library, in the order they are drawn, with their captions.
FRONT_ENDS = [
    ("tool", "tool", "cli/"),
    ("python", "Python", "python/"),
    ("fuzz", "fuzz targets", "fuzz/"),
]
MIDDLE = [
    ("render", "Quorvel::render", "quorvel/render/"),
    ("tests/support", "map builder", "tests/support/"),
]
LIBRARY = "library"
UMBRELLA = "quorvel/quorvel.hpp"


def module_of(path):
    """The node a file (or an included path) belongs to, or None when it is not drawn."""
    parts = path.split("/")
    if parts[0] == "quorvel" and len(parts) >= 2:
        if len(parts) == 2:
            return LIBRARY if path == UMBRELLA else "base"
        if parts[1] == "internal":  # the base's own internal headers
            return "base"
        return "render" if parts[1] == "render" else parts[1]
    if parts[0] == "cli":
        return "tool"
    if parts[0] in ("python", "fuzz"):
        return parts[0]
    if parts[0] == "tests" and len(parts) >= 3:
        return "tests/" + parts[1]
    return None


def read_includes():
    """{(from, to): set of included paths} over every scanned source."""
    edges = defaultdict(set)
    for top in SCANNED:
        for folder, _, names in os.walk(ROOT / top):
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = Path(folder, name)
                source = path.relative_to(ROOT).as_posix()
                here = module_of(source)
                if source == UMBRELLA:
                    continue  # it includes everything: it stands for the library itself
                for included in INCLUDE.findall(path.read_text(errors="replace")):
                    there = module_of(included)
                    if there is not None and there != here:
                        edges[(here, there)].add(included)
    return edges


def library_modules(edges):
    names = {n for pair in edges for n in pair}
    outside = {key for key, _, _ in FRONT_ENDS + MIDDLE} | {LIBRARY}
    return sorted(n for n in names if n not in outside and not n.startswith("tests/"))


def reduced(modules, inner):
    """The arrows among `modules` that no longer path implies."""
    reach = {}

    def reachable(node, seen=()):
        if node in seen:
            sys.exit(f"module-graph: the modules include each other in a circle through {node}")
        if node not in reach:
            found = set()
            for target in inner[node]:
                found |= {target} | reachable(target, seen + (node,))
            reach[node] = found
        return reach[node]

    for node in modules:
        reachable(node)
    kept = set()
    for node in modules:
        for target in inner[node]:
            if not any(target in reach[other] for other in inner[node] if other != target):
                kept.add((node, target))
    return kept, reach


def layers_of(modules, inner):
    """Each module's row: the modules it includes lie below it (base at the bottom)."""
    height = {}

    def of(node):
        if node not in height:
            height[node] = 1 + max((of(t) for t in inner[node]), default=-1)
        return height[node]

    for node in modules:
        of(node)
    top = max(height.values(), default=0)
    rows = [[] for _ in range(top + 1)]
    for node in modules:
        rows[top - height[node]].append(node)
    # Each row in the order of the mean position of what includes it, so that arrows cross less.
    placed = {}
    for r, row in enumerate(rows):
        def key(node):
            above = [placed[s] for s in placed if node in inner[s]]
            return (sum(above) / len(above) if above else 0.0, node)

        row.sort(key=key if r else (lambda n: n))
        for i, node in enumerate(row):
            placed[node] = i - (len(row) - 1) / 2
    return rows


BOX_W, BOX_H, GAP_X, GAP_Y, MARGIN = 118, 38, 22, 46, 24


def draw(edges):
    modules = library_modules(edges)
    inner = {m: {t for (s, t) in edges if s == m and t in modules} for m in modules}
    kept, _ = reduced(modules, inner)
    rows = layers_of(modules, inner)
    front = FRONT_ENDS
    middle = [m for m in MIDDLE if any(m[0] in pair for pair in edges)]

    widest = max([len(front), len(middle)] + [len(r) for r in rows])
    width = 2 * MARGIN + widest * BOX_W + (widest - 1) * GAP_X + 2 * GAP_X
    centre = width / 2
    boxes = {}  # node: (x, y, w, h)

    def row_boxes(nodes, y):
        total = len(nodes) * BOX_W + (len(nodes) - 1) * GAP_X
        x = centre - total / 2
        for node in nodes:
            boxes[node] = (x, y, BOX_W, BOX_H)
            x += BOX_W + GAP_X

    y = MARGIN
    row_boxes([key for key, _, _ in front], y)
    y += BOX_H + GAP_Y
    row_boxes([key for key, _, _ in middle], y)
    y += BOX_H + GAP_Y
    cluster_top = y
    y += 30
    for row in rows:
        row_boxes(row, y)
        y += BOX_H + GAP_Y
    cluster_bottom = y - GAP_Y + 14
    cluster = (MARGIN, cluster_top, width - 2 * MARGIN, cluster_bottom - cluster_top)
    height = cluster_bottom + 40 + MARGIN / 2

    out = []
    out.append(
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width:.0f}" height="{height:.0f}" '
        f'viewBox="0 0 {width:.0f} {height:.0f}" font-family="sans-serif" font-size="12">'
    )
    out.append(
        "<title>Quorvel's modules and what includes what (tools/module-graph.py)</title>"
    )
    out.append(
        '<defs><marker id="arrow" viewBox="0 0 10 10" refX="10" refY="5" markerWidth="7" '
        'markerHeight="7" orient="auto-start-reverse"><path d="M0,0 L10,5 L0,10 z" '
        'fill="#555"/></marker></defs>'
    )
    out.append(f'<rect width="{width:.0f}" height="{height:.0f}" fill="#ffffff"/>')
    cx, cy, cw, ch = cluster
    out.append(
        f'<rect x="{cx:.1f}" y="{cy:.1f}" width="{cw:.1f}" height="{ch:.1f}" rx="8" '
        'fill="#f3f6fb" stroke="#6b83a8"/>'
    )
    out.append(
        f'<text x="{cx + 10:.1f}" y="{cy + 19:.1f}" font-weight="bold">Quorvel::quorvel'
        '<tspan font-weight="normal"> the library (quorvel/), one module a folder</tspan></text>'
    )

    def line(x1, y1, x2, y2, tip, colour="#555"):
        out.append(
            f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{colour}" '
            f'stroke-width="1.3" marker-end="url(#arrow)"><title>{escape(tip)}</title></line>'
        )

    def bottom(node):
        x, y, w, h = boxes[node]
        return x + w / 2, y + h

    def top(node):
        x, y, w, _ = boxes[node]
        return x + w / 2, y

    # Arrows between targets: to a middle box, or to the library's frame.
    for source in [key for key, _, _ in front + middle]:
        if source not in boxes:
            continue
        for target in [key for key, _, _ in middle]:
            if (source, target) in edges:
                names = sorted(edges[(source, target)])
                line(*bottom(source), *top(target), f"{source} includes " + ", ".join(names))
        used = sorted(t for (s, t) in edges if s == source and (t in modules or t == LIBRARY))
        if used:
            x1, y1 = bottom(source)
            x2 = min(max(x1, cx + 20), cx + cw - 20)
            if source in [key for key, _, _ in front] and any(
                boxes.get(m[0], (0, 0, 0, 0))[0] <= x1 <= boxes.get(m[0], (0, 0, 0, 0))[0] + BOX_W
                for m in middle
            ):
                x1 += BOX_W / 2 - 14  # beside the box below it, not through it
                x2 = x1
            shown = ["quorvel.hpp (all)" if t == LIBRARY else t for t in used]
            line(x1, y1, x2, cy, f"{source} includes the library's " + ", ".join(shown), "#6b83a8")
    for source, target in sorted(kept):
        line(*bottom(source), *top(target), f"{source} includes {target}")

    captions = {key: (title, sub) for key, title, sub in front + middle}
    for node, (x, y, w, h) in boxes.items():
        folder = "quorvel/*.hpp" if node == "base" else f"quorvel/{node}/"
        title, sub = captions.get(node, (node, folder))
        fill = "#ffffff" if node in modules else "#e8f4ea" if node == "render" else "#fff7e6"
        out.append(
            f'<rect x="{x:.1f}" y="{y:.1f}" width="{w}" height="{h}" rx="5" fill="{fill}" '
            'stroke="#333"/>'
        )
        out.append(
            f'<text x="{x + w / 2:.1f}" y="{y + 16:.1f}" text-anchor="middle" '
            f'font-weight="bold">{escape(title)}</text>'
        )
        out.append(
            f'<text x="{x + w / 2:.1f}" y="{y + 30:.1f}" text-anchor="middle" font-size="10" '
            f'fill="#555">{escape(sub)}</text>'
        )
    out.append(
        f'<text x="{MARGIN}" y="{cluster_bottom + 18:.0f}" font-size="10" fill="#555">'
        "An arrow: includes. Inside the library, only the arrows that no longer path implies; "
        "hover an arrow for the headers.</text>"
    )
    out.append(
        f'<text x="{MARGIN}" y="{cluster_bottom + 32:.0f}" font-size="10" fill="#555">'
        "Made from the sources' #include lines by tools/module-graph.py.</text>"
    )
    out.append("</svg>")
    return "\n".join(out) + "\n"


def tool_code_users(edges):
    return sorted(
        f"{s} includes {', '.join(sorted(paths))}" for (s, t), paths in edges.items() if t == "tool"
    )


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="fail if the picture is not current")
    parser.add_argument("picture", type=Path)
    args = parser.parse_args()
    edges = read_includes()
    picture = draw(edges)
    if not args.check:
        args.picture.write_text(picture)
        return 0
    status = 0
    for user in tool_code_users(edges):
        print(f"module-graph: only the tool may include the tool's code, but {user}")
        status = 1
    current = args.picture.read_text() if args.picture.exists() else ""
    if current != picture:
        print(
            f"module-graph: {args.picture} is not what the includes make: run "
            f"python3 tools/module-graph.py {args.picture}"
        )
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
