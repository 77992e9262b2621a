#!/usr/bin/env python3
"""Writes quorvel/extract/internal/case_folding_table.inc: every code point whose simple case
folding is another single code point, from the Unicode data of this Python (str.casefold where
it gives one character, else str.lower where that does). Run it again when Unicode grows."""

import sys
import unicodedata
from pathlib import Path

pairs = []
for cp in range(sys.maxunicode + 1):
    if 0xD800 <= cp <= 0xDFFF:
        continue
    c = chr(cp)
    folded = c.casefold()
    if len(folded) != 1:
        folded = c.lower()
    if len(folded) == 1 and folded != c:
        pairs.append((cp, ord(folded)))

out = Path(__file__).resolve().parents[1] / "quorvel/extract/internal/case_folding_table.inc"
lines = [
    f"// Simple case folding, Unicode {unicodedata.unidata_version}: code point, folded code point.",
    "// Made by tools/make-case-folding.py; do not edit.",
]
row = []
for cp, folded in pairs:
    row.append(f"{{0x{cp:X}, 0x{folded:X}}},")
    if len(row) == 6:
        lines.append(" ".join(row))
        row = []
if row:
    lines.append(" ".join(row))
out.write_text("\n".join(lines) + "\n")
print(f"{len(pairs)} code points to {out}")
