"""The results' types and the errors joined with OSError subclasses are made when first used,
not at import: each still has one class, which the compiled layer's values are, pickle finds and
`from quorvel import *` and dir() list, in a fresh interpreter as much as in this one."""

import errno
import pickle
import subprocess
import sys

import quorvel


def _fresh(code, *args):
    """Runs `code` in an interpreter that has made none of the types yet; its stdout."""
    done = subprocess.run([sys.executable, "-c", code, *args], capture_output=True, text=True, check=True)
    return done.stdout


def test_values_pickled_here_load_in_an_interpreter_that_made_none_of_their_types(sample_map):
    layout = quorvel.layout(sample_map)
    values = [
        layout.Regions[0],
        quorvel.Map(sample_map).Objects[0],
        quorvel.ReadError.PermissionError("denied", "a.map", 4, errno.EACCES),
        quorvel.OpenError.FileNotFoundError("missing", "b.map", None, errno.ENOENT),
    ]
    code = """
import pickle, sys, quorvel
for value in pickle.loads(bytes.fromhex(sys.argv[1])):
    kind = type(value)
    owner = quorvel.OpenError if kind.__qualname__.startswith("OpenError.") else quorvel.ReadError
    found = getattr(owner, kind.__name__) if "." in kind.__qualname__ else getattr(quorvel, kind.__name__)
    print(kind.__qualname__, found is kind, repr(value))
"""
    lines = _fresh(code, pickle.dumps(values).hex()).splitlines()
    assert [line.split(" ", 2) for line in lines] == [
        [type(v).__qualname__, "True", repr(v)] for v in values
    ]


def test_the_compiled_layers_values_are_the_modules_types(sample_map):
    code = """
import sys, quorvel
layout = quorvel.layout(sys.argv[1])
region, tag = layout.Regions[0], quorvel.Map(sys.argv[1]).Objects[0]
print(type(region) is quorvel.Region, type(tag) is quorvel.Tag, type(layout) is quorvel.Layout)
print(quorvel.Extracted is quorvel.ManifestLine, quorvel.ExtractFailure is quorvel.ExtractOutcome)
try:
    quorvel.Map(sys.argv[1] + ".missing")
except FileNotFoundError as error:
    print(type(error) is quorvel.OpenError.FileNotFoundError, isinstance(error, quorvel.OpenError))
"""
    assert _fresh(code, str(sample_map)).split() == ["True"] * 7


def test_every_name_is_there_for_star_import_and_dir():
    code = """
import quorvel
names = {}
exec("from quorvel import *", names)
missing = [name for name in quorvel.__all__ if name not in names or names[name] is not getattr(quorvel, name)]
print(missing, set(quorvel.__all__) <= set(dir(quorvel)))
print("FileNotFoundError" in dir(quorvel.OpenError), "FileNotFoundError" in dir(quorvel.EndOfStreamError))
"""
    assert _fresh(code).split() == ["[]", "True", "True", "False"]
    assert not hasattr(quorvel.OpenError.FileNotFoundError, "PermissionError")
    assert not hasattr(quorvel.EndOfStreamError, "FileNotFoundError")
    assert not hasattr(quorvel, "NoSuchResult")
