"""The stubs are precise enough for `mypy --strict` on the README's example and a typed script."""

import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import ROOT


def mypy_strict(path):
    try:
        import mypy  # noqa: F401
    except ImportError:
        pytest.skip("mypy is not installed")
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", str(path)],
        capture_output=True,
        text=True,
    )
    assert done.returncode == 0, done.stdout + done.stderr


def readme_examples():
    """The README's Python examples, the second going on from the first."""
    readme = (ROOT / "README.md").read_text()
    parts = []
    for marker in ("python-example", "python-model-example"):
        example = re.search(rf"<!-- {marker} -->\n```python\n(.*?)```", readme, re.S)
        assert example, f"the README has no {marker}"
        parts.append(example[1])
    return "".join(parts)


def test_the_readme_examples_type_check_and_run(tmp_path, sample_map):
    script = tmp_path / "readme_example.py"
    script.write_text(readme_examples())
    mypy_strict(script)
    shutil.copy(sample_map, tmp_path / "sample.map")
    done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "ui/shell/bitmaps/background.bitm 65536" in done.stdout


def test_a_typed_script_type_checks(tmp_path):
    script = tmp_path / "typed_usage.py"
    shutil.copy(Path(__file__).with_name("typed_usage.py"), script)
    mypy_strict(script)
