"""Prints each command of a hyperfine JSON export (its first argument) with its mean time and
its ratio to the first command's: how the benchmark scripts report against their baseline."""

import json
import sys

results = json.load(open(sys.argv[1]))["results"]
base = results[0]["mean"]
width = max(len(r["command"]) for r in results)
for r in results:
    print(f'{r["command"]:{width}}  {r["mean"] * 1000:8.1f} ms  x{r["mean"] / base:.2f}')
