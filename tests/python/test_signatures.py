"""What help() and inspect see: every class with a docstring, every public function and method
with a signature that inspect reads, from the class and bound alike, and with types."""

import inspect

import pytest

import quorvel

# The special methods a user calls by name too; the others are Python's own protocol.
CALLED_BY_NAME = {"__init__", "__len__", "__getitem__", "__iter__", "__contains__", "__reversed__",
                  "__eq__", "__enter__", "__exit__"}


@pytest.fixture(scope="module")
def instances(sample_map):
    m = quorvel.Map(sample_map)
    return {
        "Map": m,
        "MapFile": quorvel.MapFile(sample_map),
        "MapObjectInfo": m.Objects,
        "IntColumn": m.Objects.Size,
        "StrColumn": m.Objects.Name,
        "BytesColumn": m.Objects.NameBytes,
        "RegionList": quorvel.layout(sample_map).Regions,
    }


def methods(instances):
    for cls_name, instance in instances.items():
        cls = type(instance)
        for name in dir(cls):
            if name.startswith("_") and name not in CALLED_BY_NAME:
                continue
            member = inspect.getattr_static(cls, name)
            if callable(getattr(cls, name)) and not isinstance(member, type):
                yield f"{cls_name}.{name}", getattr(cls, name), getattr(instance, name), member


def test_every_class_has_a_docstring(instances, sample_map):
    handed_out = [type(iter(value)) for value in instances.values() if not isinstance(value, quorvel.MapFile)]
    handed_out.append(type(instances["MapFile"].iter_data([0])))
    public = [getattr(quorvel, name) for name in quorvel.__all__]
    for cls in [c for c in public if inspect.isclass(c)] + handed_out:
        if cls.__module__ == "builtins" or cls.__module__ == "itertools":
            continue  # Python's own iterators
        assert cls.__doc__ and cls.__doc__.strip(), cls


def test_every_method_has_a_signature_from_its_class_and_bound(instances):
    for name, unbound, bound, member in methods(instances):
        if isinstance(member, (staticmethod, classmethod)):
            continue
        if name.endswith(".__init__") and unbound is object.__init__:
            continue
        unbound_parameters = list(inspect.signature(unbound).parameters)
        bound_parameters = list(inspect.signature(bound).parameters)
        # `self` is dropped once: a signature that has lost it already would lose an argument.
        assert unbound_parameters[1:] == bound_parameters, name
        assert unbound_parameters[0] == "self", name


def typed(name, function, returns=True):
    signature = inspect.signature(function)
    for parameter in signature.parameters.values():
        if parameter.name != "self" and parameter.kind is not parameter.VAR_KEYWORD:
            assert parameter.annotation is not parameter.empty, (name, parameter.name)
    assert not returns or signature.return_annotation is not signature.empty, name


def test_every_public_function_and_method_has_types(instances):
    for name in quorvel.__all__:
        function = getattr(quorvel, name)
        if callable(function) and not inspect.isclass(function):
            typed(name, function)
    for name, unbound, bound, _ in methods(instances):
        if not name.rsplit(".", 1)[1].startswith("_"):
            typed(name, unbound)
            typed(name, bound)
    for cls in (quorvel.Map, quorvel.MapFile):
        typed(cls.__name__, cls, returns=False)  # a class makes itself
