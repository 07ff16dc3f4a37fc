"""Bad calls: the MEX modules' identifiers and messages, through Python's exceptions."""

from __future__ import annotations

import warnings
from typing import Any, Callable, List, Optional, Tuple

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import pendulum_chain as pc
from conftest import VALID, Args, attractor_args, rollout_many_args

# The inputs of each function by name, as its MEX module names them.
NAMES = {
    "chain4_dynamics_terms": ["state", "masses", "lengths", "inertias", "g", "damping"],
    "chain4_rollout_many": ["states", "torques", "T", "masses", "lengths", "inertias", "g",
                            "damping", "dt"],
    "chain2_linearize": ["state", "torques", "masses", "lengths", "inertias", "g", "damping"],
    "chain2_rollout": ["state", "torques", "T", "masses", "lengths", "inertias", "g", "damping",
                       "dt", "limits", "gains"],
    "attractor_rollout": ["y0", "yd0", "g", "gd", "alpha", "beta", "F", "w", "tau", "dt", "K"],
    "chain4_rollout_threads": ["states", "torques", "T", "masses", "lengths", "inertias", "g",
                               "damping", "dt", "threads"],
    "chain4_rollout_sequence": ["states", "torques", "Tinterval", "masses", "lengths",
                                "inertias", "g", "damping", "dt", "threads"],
    "chain4_linearize": ["states", "torques", "masses", "lengths", "inertias", "g", "damping",
                         "threads"],
}

# Inputs that may be left out (None) or given empty: the limits off, the
# threads of the machine.
OPTIONAL = {("chain2_rollout", 9), ("chain2_rollout", 10), ("chain4_rollout_threads", 9),
            ("chain4_rollout_sequence", 9), ("chain4_linearize", 7)}


class FakeSparse:
    """Stands for a scipy.sparse matrix: told apart by its type's module."""

    shape = (3, 1)


FakeSparse.__module__ = "scipy.sparse._csr"


def slots() -> List[Tuple[str, int]]:
    return [(name, k) for name, names in NAMES.items() for k in range(len(names))]


def call_with(name: str, k: int, value: Any) -> Any:
    function, valid = VALID[name]
    args = valid()
    args[k] = value
    return function(*args)


def expect_error(cls: type, identifier: str, mentions: str, call: Callable[[], Any]) -> pc.ChainError:
    with pytest.raises(cls) as caught:
        call()
    error = caught.value
    assert isinstance(error, pc.ChainError)
    assert error.identifier == identifier
    assert mentions in str(error), str(error)
    return error


@pytest.mark.parametrize(
    "value, mnemonic, cls",
    [
        (np.full(4, 1 + 2j), "complex", TypeError),
        (1j, "complex", TypeError),
        (np.ones(4, dtype=np.complex64), "complex", TypeError),
        (np.ones(8, dtype=bool), "notDouble", TypeError),
        (True, "notDouble", TypeError),
        ("abcdefgh", "notDouble", TypeError),
        (None, "notDouble", TypeError),
        (np.array([object()] * 8), "notDouble", TypeError),
        ([[1.0, 2.0], [3.0]], "notDouble", TypeError),
        (FakeSparse(), "sparse", TypeError),
    ],
    ids=["complex", "complex scalar", "complex64", "bool array", "bool", "str", "None",
         "object", "ragged list", "sparse"],
)
@pytest.mark.parametrize("name, k", slots())
def test_every_input_refuses_what_is_not_real_numbers(name: str, k: int, value: Any,
                                                      mnemonic: str, cls: type) -> None:
    if (name, k) in OPTIONAL and value is None:
        pytest.skip("None leaves the optional input out")
    expect_error(cls, f"{name}:{mnemonic}", f"Input {k + 1} ({NAMES[name][k]})",
                 lambda: call_with(name, k, value))


# Inputs an empty array leaves valid: no forcing (D = 0, warned about) and
# the optional ones.
EMPTY_ALLOWED = OPTIONAL | {("attractor_rollout", 6)}
# An empty sequence of torques has no intervals of 4 torques.
EMPTY_REFUSED_AS = {("chain4_rollout_sequence", 1): "torqueShape"}


@pytest.mark.parametrize("name, k", [s for s in slots() if s not in EMPTY_ALLOWED])
def test_every_input_refuses_too_few_values(name: str, k: int) -> None:
    mnemonic = EMPTY_REFUSED_AS.get((name, k), "tooFewElements")
    error = expect_error(ValueError, f"{name}:{mnemonic}", f"Input {k + 1} ({NAMES[name][k]})",
                         lambda: call_with(name, k, np.empty(0)))
    assert error.mnemonic == mnemonic


@pytest.mark.parametrize(
    "torques, mnemonic, mentions",
    [
        (np.zeros((2, 2, 4)), "torqueShape", "N = 3 samples"),
        (np.zeros((3, 2, 3)), "torqueShape", "3x2x3"),
        (np.zeros((3, 0, 4)), "noIntervals", "H >= 1"),
    ],
    ids=["two samples of torques", "three torques per interval", "no interval"],
)
def test_sequences_refuse_torques_of_other_shapes(torques: Any, mnemonic: str,
                                                  mentions: str) -> None:
    from conftest import sequence_args
    args = sequence_args()
    args[1] = torques
    expect_error(ValueError, f"chain4_rollout_sequence:{mnemonic}", mentions,
                 lambda: pc.chain4_rollout_sequence(*args))


@pytest.mark.parametrize("name", ["chain4_rollout_sequence", "chain4_linearize"])
def test_a_batch_without_samples_is_refused(name: str) -> None:
    function, valid = VALID[name]
    args = valid()
    args[0] = np.zeros((0, 8))
    args[1] = np.zeros((0, 2, 4)) if name == "chain4_rollout_sequence" else np.zeros((0, 4))
    expect_error(ValueError, f"{name}:noSamples", "at least one column",
                 lambda: function(*args))


@pytest.mark.parametrize(
    "change, mnemonic, mentions",
    [
        (lambda a: a.__setitem__(0, np.zeros((3, 7))), "tooFewElements", "states"),
        (lambda a: a.__setitem__(0, np.zeros((8, 1))), "tooFewElements", "(N = 8)"),
        (lambda a: a.__setitem__(1, np.zeros((2, 4))), "tooFewElements", "torques"),
        (lambda a: a.__setitem__(3, [4.0, 3, 2]), "tooFewElements", "masses"),
        (lambda a: a.__setitem__(0, np.empty((178956971, 0))), "tooLarge",
         "at most 178956970 columns"),
        (lambda a: a.__setitem__(0, np.empty((178956970, 0))), "tooFewElements",
         "(N = 178956970)"),
    ],
    ids=["seven values per sample", "one sample as a column", "torques for two samples",
         "three masses", "batch too large", "largest batch, no data"],
)
@pytest.mark.parametrize("threads", [None, 2])
def test_rollout_many_refuses_misshapen_batches(change: Callable[[Args], None], mnemonic: str,
                                                mentions: str, threads: Optional[int]) -> None:
    args = rollout_many_args()
    change(args)
    expect_error(ValueError, f"chain4_rollout_many:{mnemonic}", mentions,
                 lambda: pc.chain4_rollout_many(*args, threads=threads))


@pytest.mark.parametrize(
    "K, mnemonic, cls, mentions",
    [
        (np.nan, "notFinite", ValueError, "K"),
        (np.inf, "notFinite", ValueError, "inf"),
        (2.0**31, "tooLarge", ValueError, "32-bit"),
    ],
)
def test_attractor_refuses_bad_time_point_counts(K: float, mnemonic: str, cls: type,
                                                 mentions: str) -> None:
    expect_error(cls, f"attractor_rollout:{mnemonic}", mentions,
                 lambda: pc.attractor_rollout(*attractor_args(K)))


def test_a_working_set_beyond_memory_is_a_memory_error() -> None:
    # 2^31 - 1 time points of one dimension: 16 GiB per output, more than
    # any process here may take without the check.
    args = attractor_args(2.0**31 - 1)
    args[6] = np.zeros((0, 1))
    args[0:4] = [[0.0], [0.0], [1.0], [0.0]]
    args[7] = [0.0]
    try:
        pc.attractor_rollout(*args)
    except pc.ChainMemoryError as error:
        assert error.identifier == "attractor_rollout:tooLarge"
        assert isinstance(error, MemoryError)
    else:
        pytest.skip("this machine has the memory for the call")


# chain2_rollout's limits are on when the limits have a row and the gains a
# column, as MATLAB sees them (the last extent is the rows).
@pytest.mark.parametrize(
    "limits, gains, mentions",
    [
        (np.empty((0, 4)), None, "limits L1..L4, on since input 10 has a row"),
        (None, np.empty((4, 0)), "gains K1..K4, on since"),
        (np.array([[1.0], [2.0]]), None, "1x2"),
    ],
    ids=["4x0 limits, gains on", "0x4 gains, limits on", "1x2 limits"],
)
def test_limits_turned_on_must_hold_four_values(limits: Any, gains: Any, mentions: str) -> None:
    from conftest import chain2_rollout_args
    args = chain2_rollout_args()
    if limits is not None:
        args[9] = limits
    if gains is not None:
        args[10] = gains
    expect_error(ValueError, "chain2_rollout:tooFewElements", mentions,
                 lambda: pc.chain2_rollout(*args))


@pytest.mark.parametrize(
    "K, change, mentions",
    [
        (0, lambda a: a.__setitem__(1, [0.1, 0.45]), "yd0"),
        (2, lambda a: a.__setitem__(3, [2.3, -1.7]), "gd"),
        (6, lambda a: a.__setitem__(7, [[1.7, -0.9]]), "at least 3"),
    ],
    ids=["two yd0 values, K = 0", "two goal velocities, K = 2", "two amplitudes"],
)
def test_attractor_inputs_read_per_dimension_need_d_values(K: float,
                                                           change: Callable[[Args], None],
                                                           mentions: str) -> None:
    args = attractor_args(K)
    change(args)
    expect_error(ValueError, "attractor_rollout:tooFewElements", mentions,
                 lambda: pc.attractor_rollout(*args))


@pytest.mark.parametrize("threads", [0, -1, 1025, 2.5, np.nan])
def test_thread_counts_outside_the_range_are_refused(threads: float) -> None:
    for name, call in [
        ("chain4_rollout_many",
         lambda: pc.chain4_rollout_many(*rollout_many_args(), threads=threads)),  # type: ignore[arg-type]
        ("chain4_rollout_threads",
         lambda: pc.chain4_rollout_threads(*(rollout_many_args() + [threads]))),
    ]:
        expect_error(ValueError, f"{name}:threadCount", "Input 10 (threads)", call)


# The MEX module's messages, word for word: shapes are the MATLAB twin's
# (the extents reversed).
EXACT = [
    ("chain4_dynamics_terms", 0, np.zeros((7, 1, 1)), "tooFewElements",
     "Input 1 (state) must hold at least 8 values; got a 1x1x7 double array with 7."),
    ("chain4_rollout_many", 3, np.zeros((5, 0, 2, 2)), "tooFewElements",
     "Input 4 (masses) must hold at least 4 values; got a 2x2x0x5 double array with 0."),
    ("chain4_rollout_many", 0, np.zeros((2, 1, 1, 1, 1, 1, 1, 1, 1, 1), dtype=bool), "notDouble",
     "Input 1 (states) must be a real double array; got a 1x1x1x1x1x1x1x1x... bool array."),
    # Converted from a list of ints: named as given, its shape read from the copy.
    ("chain4_rollout_many", 4, [[2, 2, 2]], "tooFewElements",
     "Input 5 (lengths) must hold at least 4 values; got a 3x1 int64 array with 3."),
    ("chain4_rollout_many", 1, np.zeros((2, 4)), "tooFewElements",
     "Input 2 (torques) must hold at least 12 values, 4 per column of input 1 (N = 3); got a "
     "4x2 double array with 8."),
]


@pytest.mark.parametrize("name, k, value, mnemonic, message", EXACT)
def test_messages_are_the_mex_modules(name: str, k: int, value: Any, mnemonic: str,
                                      message: str) -> None:
    with pytest.raises(pc.ChainError) as caught:
        call_with(name, k, value)
    assert caught.value.identifier == f"{name}:{mnemonic}"
    assert str(caught.value) == message


def test_one_sample_given_as_a_column_is_told_the_layout() -> None:
    args = rollout_many_args(1)
    args[0] = np.arange(8.0).reshape(8, 1)
    with pytest.raises(pc.ChainValueError) as caught:
        pc.chain4_rollout_many(*args)
    assert str(caught.value) == (
        "Input 1 (states) must hold at least 64 values, 8 per column of input 1 (N = 8); got a "
        "1x8 double array with 8 (states are 8 x N, one column per sample).")


@pytest.mark.parametrize(
    "keyword, value, mnemonic, cls",
    [
        ("mode", "fast", "mode", ValueError),
        ("mode", 1, "mode", ValueError),
        ("cancel", True, "cancelToken", TypeError),
        ("out", [[0.0] * 12] * 3, "outType", TypeError),
        ("out", np.zeros((3, 12), dtype=np.float32), "outType", TypeError),
        ("out", np.zeros((3, 12), dtype=">f8"), "outType", TypeError),
        ("out", np.zeros((3, 4)), "outShape", ValueError),
        ("out", np.zeros(36), "outShape", ValueError),
        ("out", np.zeros((12, 3)).T, "outLayout", ValueError),
        ("out", np.zeros((3, 24))[:, ::2], "outLayout", ValueError),
    ],
    ids=["unknown mode", "mode not a string", "cancel not a token", "out a list",
         "out float32", "out big-endian", "out of the acceleration shape", "out flat",
         "out Fortran-ordered", "out strided"],
)
@pytest.mark.parametrize("function", ["chain4_rollout_many", "chain4_rollout_threads"])
def test_keywords_are_checked(function: str, keyword: str, value: Any, mnemonic: str,
                              cls: type) -> None:
    call = getattr(pc, function)
    expect_error(cls, f"{function}:{mnemonic}", keyword,
                 lambda: call(*rollout_many_args(), **{keyword: value}))


def test_out_read_only_or_sharing_an_input_is_refused() -> None:
    args = rollout_many_args()
    read_only = np.zeros((3, 12))
    read_only.flags.writeable = False
    expect_error(ValueError, "chain4_rollout_many:outLayout", "read-only",
                 lambda: pc.chain4_rollout_many(*args, out=read_only))
    # States read in place from the memory the results would overwrite.
    shared = np.zeros((3, 12))
    args[0] = shared.reshape(-1)[12:36].reshape(3, 8)
    expect_error(ValueError, "chain4_rollout_many:outOverlap", "input 1",
                 lambda: pc.chain4_rollout_many(*args, out=shared))


def test_chain2_modes_and_cancel_are_checked() -> None:
    from conftest import chain2_rollout_args
    expect_error(ValueError, "chain2_rollout:mode", "mode",
                 lambda: pc.chain2_rollout(*chain2_rollout_args(), mode="states"))  # type: ignore[arg-type]
    expect_error(TypeError, "attractor_rollout:cancelToken", "cancel",
                 lambda: pc.attractor_rollout(*attractor_args(), cancel=object()))  # type: ignore[arg-type]


def test_argument_counts_are_python_signatures() -> None:
    # The MEX nrhs/nlhs rows: Python's own TypeError, before any check.
    with pytest.raises(TypeError) as caught:
        pc.chain4_rollout_many(*rollout_many_args()[:8])
    assert not isinstance(caught.value, pc.ChainError)


@settings(max_examples=60, deadline=None)
@given(samples=st.integers(0, 40), state_values=st.integers(0, 400),
       torque_values=st.integers(0, 200))
def test_a_batch_is_refused_exactly_when_it_holds_too_few_values(samples: int, state_values: int,
                                                                 torque_values: int) -> None:
    # states (samples, k): N = samples whatever k, so 8 N values are needed.
    per_state = state_values // max(samples, 1) if samples else state_values
    states = np.zeros((samples, per_state)) if samples else np.zeros((0, per_state))
    torques = np.zeros(torque_values)
    args = rollout_many_args()
    args[0], args[1] = states, torques
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", pc.ChainWarning)
        if states.size < 8 * samples:
            expect_error(ValueError, "chain4_rollout_many:tooFewElements", "Input 1 (states)",
                         lambda: pc.chain4_rollout_many(*args))
        elif torque_values < 4 * samples:
            expect_error(ValueError, "chain4_rollout_many:tooFewElements", "Input 2 (torques)",
                         lambda: pc.chain4_rollout_many(*args))
        else:
            assert pc.chain4_rollout_many(*args).shape == (samples, 12)


def test_errors_carry_a_note_on_shapes() -> None:
    with pytest.raises(pc.ChainError) as caught:
        call_with("chain4_rollout_many", 0, np.zeros((3, 7)))
    notes = getattr(caught.value, "__notes__", None)
    if notes is not None:
        assert any("(N, 8)" in note for note in notes)
