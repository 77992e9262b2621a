"""Maps for the Python tests come from the project's map builder (quorvel-make-sample-map) and
the tool's own reading of them (quorvel dump --format json) is the reference. Both are found in
QUORVEL_BUILD_DIR, the CMake build that made them (build/dev by default)."""

import json
import os
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("QUORVEL_BUILD_DIR", ROOT / "build" / "dev"))
TOOL = BUILD / "cli" / "quorvel"
MAKE_MAP = BUILD / "tests" / "support" / "quorvel-make-sample-map"


def make_map(path, tags=None):
    args = [str(MAKE_MAP), str(path)]
    if tags is not None:
        args += ["--tags", str(tags)]
    subprocess.run(args, check=True)
    return path


def tool(*args):
    """Runs the quorvel tool; returns (exit status, stdout, stderr)."""
    done = subprocess.run([str(TOOL), *map(str, args)], capture_output=True)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def dump_json(path):
    status, out, err = tool("dump", path, "--format", "json")
    assert status == 0, err
    return json.loads(out)


@pytest.fixture(scope="session")
def sample_map(tmp_path_factory):
    return make_map(tmp_path_factory.mktemp("maps") / "sample.map")


@pytest.fixture(scope="session")
def synthetic_map(tmp_path_factory):
    return make_map(tmp_path_factory.mktemp("maps") / "synthetic.map", tags=3000)
