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


def test_the_stubs_catch_a_wrong_key_or_field_of_a_result(tmp_path):
    """to_dict(), hashes() and diff() give types made from the descriptions: a misspelt key or
    field, or a value used as what it is not, is an error at its line."""
    pytest.importorskip("mypy")
    misuses = [
        'd["Hedaer"]',
        'd["Header"]["FileSzie"]',
        'd["Objects"][0]["Nmae"]',
        'path: int = d["FilePath"]',
        'name: str = d["Objects"][0]["Name"]',  # None for a tag with none
        "m.hashes()[0].hex()",  # None for data not within the file
        "digests: list[str] = m.hashes()",
        "quorvel.MapFile('a.map').hashes(threads='2')",
        "c.Summary.Verdit",
        "c.Fields[0].Befor",
        "c.Tags[0].Before.Name",  # None for a tag on one side alone
        "stat: list[int] = c.Summary.Stat",
        "quorvel.diff('a.map', 'b.map', key='names')",
    ]
    bad = tmp_path / "bad.py"
    head = "import quorvel\nm = quorvel.Map('a.map')\nd = m.to_dict()\nc = quorvel.diff('a.map', 'b.map')\n"
    bad.write_text(head + "\n".join(misuses) + "\n")
    done = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental", str(bad)],
                          capture_output=True, text=True)
    for line, misuse in enumerate(misuses, start=head.count("\n") + 1):
        assert f"bad.py:{line}: error" in done.stdout, (misuse, done.stdout)
    assert done.stdout.count(": error") == len(misuses), done.stdout
