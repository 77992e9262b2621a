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


def test_the_readme_example_type_checks(tmp_path):
    readme = (ROOT / "README.md").read_text()
    example = re.search(r"<!-- python-example -->\n```python\n(.*?)```", readme, re.S)
    assert example, "the README has no Python example"
    script = tmp_path / "readme_example.py"
    script.write_text(example[1])
    mypy_strict(script)


def test_a_typed_script_type_checks(tmp_path):
    script = tmp_path / "typed_usage.py"
    shutil.copy(Path(__file__).with_name("typed_usage.py"), script)
    mypy_strict(script)
