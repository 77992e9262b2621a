"""Builds the Python module `quorvel`: the C++ library's sources and the binding, compiled
together into one extension with pybind11's setuptools helpers. Offline, from the machine's
own packages (pybind11, setuptools):

    /usr/bin/python3 -m venv --system-site-packages .venv
    .venv/bin/pip install --no-build-isolation .
"""

import importlib
import os
import re
import subprocess
import sys
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

root = Path(__file__).resolve().parent
version = re.search(r"project\(quorvel VERSION (\S+)", (root / "CMakeLists.txt").read_text())[1]

# The library's version header, which CMake makes from the same template.
generated = root / "build" / "python" / "generated"
header = generated / "quorvel" / "version.hpp"
major, minor, patch = version.split(".")
text = (root / "cmake" / "version.hpp.in").read_text()
for key, value in {
    "PROJECT_VERSION_MAJOR": major,
    "PROJECT_VERSION_MINOR": minor,
    "PROJECT_VERSION_PATCH": patch,
    "PROJECT_VERSION": version,
}.items():
    text = text.replace(f"@{key}@", value)
header.parent.mkdir(parents=True, exist_ok=True)
if not header.exists() or header.read_text() != text:
    header.write_text(text)

# The report page's files, built into the render library as CMake builds them: the same
# script (cmake/embed_files.cmake) over the same files, read from quorvel/render/CMakeLists.txt.
render_cmake = (root / "quorvel" / "render" / "CMakeLists.txt").read_text()
script_files = re.search(r"set\(report_script_files ([^)]*)\)", render_cmake)[1].split()
report = root / "report"
assets = generated / "report_assets.cpp"
subprocess.run(
    [
        "cmake",
        f"-DOUTPUT={assets}",
        "-DNAMESPACE=" + re.search(r'"-DNAMESPACE=([^"]*)"', render_cmake)[1],
        f"-DFILES=Page={report / 'page.html'}|Style={report / 'page.css'}|Script="
        + "+".join(str(report / "script" / name) for name in script_files),
        "-P",
        str(root / "cmake" / "embed_files.cmake"),
    ],
    check=True,
)

# Each platform-specific source ends in _posix.cpp or _windows.cpp; this platform's half is built.
other_half = "_posix.cpp" if sys.platform == "win32" else "_windows.cpp"
library = sorted(
    str(p.relative_to(root)) for p in (root / "quorvel").rglob("*.cpp") if not p.name.endswith(other_half)
)

# The binding's own sources: every .cpp of python/.
binding = sorted(str(p.relative_to(root)) for p in (root / "python").glob("*.cpp"))



def build_jobs():
    """How many sources compile at once: CMAKE_BUILD_PARALLEL_LEVEL when set, as CMake
    honours it; else the processors this process may use, at most 8 (a machine that others
    share is not taken whole). QUORVEL_BUILD_JOBS, when set, overrides both."""
    level = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "")
    if level.isdigit() and int(level) > 0:
        return int(level)
    try:
        usable = len(os.sched_getaffinity(0))
    except AttributeError:
        usable = os.cpu_count() or 1
    return max(1, min(usable, 8))


ParallelCompile("QUORVEL_BUILD_JOBS", default=build_jobs()).install()


def load(name, folder):
    """Imports module `name` from `folder` alone, as a top-level module."""
    sys.path.insert(0, str(folder))
    try:
        return importlib.import_module(name)
    finally:
        sys.path.pop(0)


class build_ext_and_stubs(build_ext):
    """Builds the extension, then writes the package's stubs from the descriptions the library
    just built holds (python/quorvel/_describe.py over python/quorvel.pyi.in), over the copy of
    the committed ones: what installs is always what the library describes."""

    def run(self):
        super().run()
        built = self.get_ext_fullpath("quorvel._quorvel")
        compiled = load("_quorvel", Path(built).parent)
        describe = load("_describe", root / "python" / "quorvel")
        text = describe.stub_file(
            describe.load(compiled._descriptions()), (root / "python" / "quorvel.pyi.in").read_text()
        )
        stubs = Path(built).parent / "__init__.pyi"
        if not stubs.exists() or stubs.read_text() != text:
            stubs.write_text(text)


setup(
    version=version,
    ext_modules=[
        Pybind11Extension(
            "quorvel._quorvel",
            [*binding, *library, str(assets.relative_to(root))],
            include_dirs=[str(root), str(generated)],
            # Every header the sources include, the version's among them: a change to one
            # rebuilds the module, so a new version never installs stale objects.
            depends=sorted(
                [str(p.relative_to(root)) for p in (root / "quorvel").rglob("*.hpp")]
                + [str(p.relative_to(root)) for p in (root / "python").glob("*.hpp")]
                + [str(p.relative_to(root)) for p in (root / "quorvel").rglob("*.inc")]
                + [str(header)]
            ),
            cxx_std=17,
            # -O3, as CMake's Release build of the library: the same reading speed as the tool's.
            extra_compile_args=["-O3"] if sys.platform != "win32" else [],
        )
    ],
    cmdclass={"build_ext": build_ext_and_stubs},
)
