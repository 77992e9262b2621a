"""Validates outputs of the tool against the JSON Schemas of doc/schema/.

    validate.py SCHEMA_DIR NAME FILE...

Each FILE holds output NAME: JSON Lines, one document a line, or for report-data a page whose
data block (the script element "map-data") is the document. Every object's keys must also come
in the order its description gives them (the schema's "properties"). Exits 1, naming the file, the line
and what does not hold, when one does not validate; 2 when a file is empty (an output to
validate that holds nothing proves nothing).
"""
import html.parser
import json
import pathlib
import sys

import jsonschema


class _DataBlock(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.inside = False
        self.text = None

    def handle_starttag(self, tag, attrs):
        self.inside = tag == "script" and ("id", "map-data") in attrs

    def handle_endtag(self, tag):
        self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.text = (self.text or "") + data


def documents(name, path):
    text = pathlib.Path(path).read_text(encoding="utf-8")
    if name == "report-data":
        block = _DataBlock()
        block.feed(text)
        return [] if block.text is None else [(1, block.text)]
    return [(n, line) for n, line in enumerate(text.split("\n"), 1) if line]


def _key_order(node, instance, schema, where, problems):
    """Appends to problems each object under `node` whose keys are out of the described order."""
    defs = schema["$defs"]
    if "$ref" in node:
        node = defs[node["$ref"].rsplit("/", 1)[1]]
    for choice in ("anyOf", "oneOf"):
        if choice in node:
            for branch in node[choice]:
                if jsonschema.Draft202012Validator({**branch, "$defs": defs}).is_valid(instance):
                    _key_order(branch, instance, schema, where, problems)
                    return
            return
    if isinstance(instance, dict) and "properties" in node:
        described = [key for key in node["properties"] if key in instance]
        if list(instance) != described:
            problems.append(f"{where or '/'}: keys {list(instance)}, described {described}")
        for key, value in instance.items():
            if key in node["properties"]:
                _key_order(node["properties"][key], value, schema, f"{where}/{key}", problems)
    elif isinstance(instance, list) and isinstance(node.get("items"), dict):
        for i, value in enumerate(instance):
            _key_order(node["items"], value, schema, f"{where}/{i}", problems)


def main(argv):
    schema_dir, name, files = argv[1], argv[2], argv[3:]
    schema = json.loads((pathlib.Path(schema_dir) / f"{name}.schema.json").read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    status = 0
    for path in files:
        found = documents(name, path)
        if not found:
            print(f"{path}: no {name} document", file=sys.stderr)
            return 2
        for number, text in found:
            document = json.loads(text)
            for error in validator.iter_errors(document):
                where = "/".join(str(p) for p in error.absolute_path)
                print(f"{path}:{number}: {where}: {error.message}", file=sys.stderr)
                status = 1
            problems = []
            _key_order(schema, document, schema, "", problems)
            for problem in problems:
                print(f"{path}:{number}: {problem}", file=sys.stderr)
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
