"""Warnings: the MEX modules' identifiers, as Warning classes Python's filters act on."""

from __future__ import annotations

import warnings
from typing import Any, Callable

import numpy as np
import pytest

import pendulum_chain as pc
from conftest import attractor_args, rollout_many_args


def states_16_wide() -> Any:
    args = rollout_many_args(3)
    args[0] = np.arange(48.0).reshape(3, 16)
    return args


def fed_back() -> Any:
    args = rollout_many_args(3)
    args[0] = pc.chain4_rollout_many(*args)
    return args


def torques_flat() -> Any:
    args = rollout_many_args(3)
    args[1] = args[1].ravel()
    return args


def no_substeps() -> Any:
    return rollout_many_args(3, T=0.4, dt=1.0)


def three_y0() -> Any:
    args = attractor_args()
    args[6] = args[6][:, :2]
    return args


CASES = [
    (pc.chain4_rollout_many, states_16_wide, pc.StateRowsWarning, "chain4_rollout_many:stateRows",
     "Input 1 (states) is a 16x3 double array; states are 8 x N, one column per sample"),
    (pc.chain4_rollout_many, fed_back, pc.StateRowsWarning, "chain4_rollout_many:stateRows",
     "To roll on from a 12 x N result S, pass its states S(1:8, :)."),
    (pc.chain4_rollout_many, torques_flat, pc.TorqueRowsWarning, "chain4_rollout_many:torqueRows",
     "Input 2 (torques) is a 12x1 double array; torques are 4 x N"),
    (pc.chain4_rollout_many, no_substeps, pc.NoSubstepsWarning, "chain4_rollout_many:noSubsteps",
     "T = 0.4 and dt = 1 give no sub-step (T / dt = 0.4 rounds to 0)"),
    (pc.attractor_rollout, three_y0, pc.DimensionMismatchWarning,
     "attractor_rollout:dimensionMismatch",
     "D = 2, the rows of input 7 (F), but input 1 (y0) has 3 elements"),
]


@pytest.mark.parametrize("function, inputs, cls, identifier, text", CASES)
def test_warnings_carry_the_identifier_and_the_message(function: Callable[..., Any],
                                                       inputs: Callable[[], Any], cls: type,
                                                       identifier: str, text: str) -> None:
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        function(*inputs())
    assert [w.category for w in caught] == [cls]
    warning = caught[0].message
    assert isinstance(warning, pc.ChainWarning) and isinstance(warning, UserWarning)
    assert warning.identifier == identifier
    assert text in str(warning)
    # Reported at the caller's line, not inside the package.
    assert caught[0].filename == __file__


def test_filters_ignore_or_raise_a_warning_by_class() -> None:
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        warnings.filterwarnings("ignore", category=pc.NoSubstepsWarning)
        pc.chain4_rollout_many(*no_substeps())
    assert caught == []
    with warnings.catch_warnings():
        warnings.filterwarnings("error", category=pc.ChainWarning)
        with pytest.raises(pc.NoSubstepsWarning):
            pc.chain4_rollout_many(*no_substeps())
    # By message, as a filter on the identifier's text would do.
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        warnings.filterwarnings("ignore", message="Input 2 \\(torques\\)")
        pc.chain4_rollout_many(*torques_flat())
    assert caught == []


def test_warnings_come_in_order_before_a_failure() -> None:
    args = states_16_wide()
    args[1] = args[1].ravel()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        pc.chain4_rollout_many(*args)
    assert [w.category for w in caught] == [pc.StateRowsWarning, pc.TorqueRowsWarning]
