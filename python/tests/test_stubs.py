"""The stubs of the compiled functions against their runtime signatures.

stubtest cannot read a nanobind function's signature (python/stubtest_allowlist.txt);
this reads it from __nb_signature__ and holds the stub to the same
parameters: names, kinds and which have defaults.
"""

from __future__ import annotations

import ast
import re
from pathlib import Path
from typing import List, Tuple

import pytest

import pendulum_chain
from pendulum_chain import _native

STUB = Path(_native.__file__).with_name("_native.pyi")

Parameters = List[Tuple[str, str, bool]]


def parameters(function: ast.FunctionDef) -> Parameters:
    a = function.args
    positional = a.posonlyargs + a.args
    first_default = len(positional) - len(a.defaults)
    listed = [(p.arg, "positional", k >= first_default) for k, p in enumerate(positional)]
    listed += [(p.arg, "keyword", d is not None) for p, d in zip(a.kwonlyargs, a.kw_defaults)]
    return listed


def stub_functions() -> dict[str, ast.FunctionDef]:
    tree = ast.parse(STUB.read_text())
    return {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}


def runtime_parameters(name: str) -> Parameters:
    signature = getattr(_native, name).__nb_signature__[0][0]
    source = re.sub(r"\\\d+", "None", signature) + ": ..."
    function = ast.parse(source).body[0]
    assert isinstance(function, ast.FunctionDef)
    return parameters(function)


@pytest.mark.parametrize("name", sorted(stub_functions()))
def test_stub_parameters_are_the_runtime_ones(name: str) -> None:
    assert parameters(stub_functions()[name]) == runtime_parameters(name)


def test_every_compiled_function_has_a_stub() -> None:
    compiled = {n for n in dir(_native) if hasattr(getattr(_native, n), "__nb_signature__")
                and not isinstance(getattr(_native, n), type)}
    assert compiled == set(stub_functions())
    public = {n for n in compiled if not n.startswith("_")}
    assert public <= set(pendulum_chain.__all__)
