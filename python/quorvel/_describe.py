"""The Python face of the library's descriptions of its results (the JSON _quorvel._descriptions()
returns): each result handed out is a namedtuple whose fields are its JSON keys in JSON order,
so that r._asdict() is the tool's JSON object for the same map, and the stubs' types are made
from the same fields. Needs nothing but the standard library: the build imports it from its folder to
write the stubs (setup.py), before the package is installed.

A field that is there only when hashes are asked for is left out: Python asks for none. A field
that may be null is None when it is, and typed `X | None`."""

import collections

# The results Python hands out, by their descriptions' names.
NAMEDTUPLES = (
    "Tag",
    "Finding",
    "Region",
    "Gap",
    "Side",
    "Overlap",
    "Layout",
    "ManifestLine",
    "ExtractOutcome",
    "FieldChange",
    "TagChange",
    "ClassStat",
    "DiffSummary",
    "MapDiff",
)
# Names the module has given these types before, kept.
ALIASES = {"Extracted": "ManifestLine", "ExtractFailure": "ExtractOutcome"}
# The records the compiled layer binds as classes, and their descriptions.
RECORDS = {"MapHeaderInfo": "Header", "MapIndexHeaderInfo": "Index"}
# The result Map.to_dict() is, as a TypedDict, with the records it holds.
DICTIONARY = "Dump"

_SCALARS = {
    "int32": "int",
    "int64": "int",
    "count": "int",
    "string": "str",
    "digest": "str",
    "enum": "str",
    "string-or-zero": "str | int",
    "folder-entry": "list[int | str]",
    "boolean": "bool",
    "packed": "str",
}


def load(text):
    """The descriptions, by result name, from their JSON."""
    return {result["Name"]: result for result in _parse_json(text)["Results"]}


class _JsonOptions:
    """What the C scanner of json asks of its decoder: the defaults of json.loads."""

    strict = True
    object_hook = None
    object_pairs_hook = None
    parse_float = float
    parse_int = int
    parse_constant = float
    memo = {}


def _parse_json(text):
    """json.loads(text), by json's own C scanner when there is one: json.decoder would import
    re, which takes longer than the rest of the package's import."""
    try:
        import _json

        value, end = _json.make_scanner(_JsonOptions())(text.strip(), 0)
        return value
    except (ImportError, AttributeError, TypeError):
        import json

        return json.loads(text)


def fields(result):
    """The fields of a result Python has: all but those only hashes ask for."""
    return [field for field in result["Fields"] if field["When"] == "always"]


def keys(result):
    return [field["Key"] for field in fields(result)]


def _python(text):
    """A description's words as Python says them: None where JSON has null."""
    return text.replace("null", "None")


def _doc(result, indent=""):
    """A result's docstring: what it is, then each field's line."""
    lines = [_python(result["Help"][:1].upper() + result["Help"][1:]) + "."]
    described = [f"{field['Key']}: {_python(field['Help'])}." for field in fields(result) if field["Help"]]
    if described:
        lines += [""] + described
    return ("\n" + indent).join(lines)


def namedtuple(result):
    """A result's namedtuple type, from its description."""
    made = collections.namedtuple(result["Name"], keys(result), module="quorvel")
    made.__doc__ = _doc(result)
    for field in fields(result):
        if field["Help"]:
            getattr(made, field["Key"]).__doc__ = _python(field["Help"])
    return made


def _type(field, name_of):
    """A field's type in a stub; `name_of` names a record's type from its description's name."""
    if field["Type"] == "record":
        typed = name_of(field["Of"])
    elif field["Type"] == "list":
        typed = f"list[{name_of(field['Of']) if field['Item'] == 'record' else _SCALARS[field['Item']]}]"
    else:
        typed = _SCALARS[field["Type"]]
    return f"{typed} | None" if field["Nullable"] else typed


def _held(descriptions, name):
    """`name` and every result its fields hold, the held first."""
    order = []

    def visit(each):
        for field in fields(descriptions[each]):
            if field["Of"] and field["Of"] not in order:
                visit(field["Of"])
        if each not in order:
            order.append(each)

    visit(name)
    return order


def stub(descriptions):
    """The stubs' part made from the descriptions: the records' classes, the TypedDicts of
    to_dict(), the results' NamedTuples and their older names."""
    out = []
    for cls, name in RECORDS.items():
        out.append(f"class {cls}:")
        out.append(f'    """{_doc(descriptions[name], "    ")}"""')
        out.append("")
        out.append("    _fields: tuple[str, ...]")
        out.append("    def _asdict(self) -> dict[str, int]: ...")
        for field in fields(descriptions[name]):
            out.append("    @property")
            out.append(f"    def {field['Key']}(self) -> {_type(field, str)}: ...")
        out.append("")

    def dict_name(name):
        return f"_{name}Dict"

    for name in _held(descriptions, DICTIONARY):
        out.append(f"class {dict_name(name)}(TypedDict):")
        for field in fields(descriptions[name]):
            out.append(f"    {field['Key']}: {_type(field, dict_name)}")
        out.append("")

    for name in NAMEDTUPLES:
        result = descriptions[name]
        out.append(f"class {name}(NamedTuple):")
        out.append(f'    """{_doc(result, "    ")}"""')
        out.append("")
        for field in fields(result):
            out.append(f"    {field['Key']}: {_HELD_LAZILY.get((name, field['Key'])) or _type(field, str)}")
        out.append("")
    for alias, name in ALIASES.items():
        out.append(f"{alias} = {name}")
    return "\n".join(out) + "\n"


# Lists the module holds as sequences of its own, their records made when asked for.
_HELD_LAZILY = {("Layout", "Regions"): "RegionList"}

MARK = "# @RESULTS@\n"


def stub_file(descriptions, template):
    """The whole stub file: `template` with its mark replaced by stub(descriptions)."""
    if template.count(MARK) != 1:
        raise ValueError("the stub's template must hold the mark once: " + MARK.strip())
    return template.replace(MARK, stub(descriptions))



def _main(argv):
    """_describe.py PROGRAM TEMPLATE STUBS [--write]: whether STUBS is what the descriptions
    PROGRAM prints (quorvel_describe --descriptions) make of TEMPLATE; with --write, makes it
    so. Lets the C++ build check the committed stubs without building the Python module."""
    import subprocess

    program, template, stubs = argv[:3]
    text = subprocess.run([program, "--descriptions"], check=True, capture_output=True, text=True).stdout
    with open(template, encoding="utf-8") as f:
        made = stub_file(load(text), f.read())
    if argv[3:] == ["--write"]:
        with open(stubs, "w", encoding="utf-8") as f:
            f.write(made)
        return 0
    with open(stubs, encoding="utf-8") as f:
        if f.read() == made:
            return 0
    print(f"{stubs} is not what the descriptions make of {template}: run {__file__} {program} {template} {stubs} --write")
    return 1


if __name__ == "__main__":
    import sys

    sys.exit(_main(sys.argv[1:]))
