"""Valid calls: shapes, layouts and the bits of one call however the batch is given."""

from __future__ import annotations

import os
import warnings
from typing import Any, List, Literal

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import pendulum_chain as pc
from conftest import (VALID, attractor_args, batch, chain2_rollout_args, dynamics_terms_args,
                      linearize_args, rollout_many_args, same_bits)


def test_outputs_are_c_ordered_float64_of_the_documented_shapes() -> None:
    M, h = pc.chain4_dynamics_terms(*dynamics_terms_args())
    qdd, A, B = pc.chain2_linearize(*linearize_args())
    Y, Yd = pc.attractor_rollout(*attractor_args())
    shapes = {
        "M": (M, (4, 4)), "h": (h, (4,)), "qdd": (qdd, (2,)), "A": (A, (2, 4)), "B": (B, (2, 2)),
        "Y": (Y, (6, 3)), "Yd": (Yd, (6, 3)),
        "state": (pc.chain4_rollout_many(*rollout_many_args(5)), (5, 12)),
        "acceleration": (pc.chain4_rollout_many(*rollout_many_args(5, T=1.0)), (5, 4)),
        "chain2 state": (pc.chain2_rollout(*chain2_rollout_args()), (6,)),
        "chain2 acceleration": (pc.chain2_rollout(*chain2_rollout_args(T=1.0)), (2,)),
    }
    for what, (array, shape) in shapes.items():
        assert array.shape == shape, what
        assert array.dtype == np.float64 and array.flags.c_contiguous, what
    assert np.array_equal(M, M.T)


def test_matrices_are_indexed_as_matlab_indexes_them() -> None:
    # A[i, k] = d qdd_i / d x_k: against a central difference of qdd itself.
    state, torques, *params = linearize_args()
    qdd, A, B = pc.chain2_linearize(state, torques, *params)
    step = 1e-5
    for k in range(4):
        up, down = state.copy(), state.copy()
        up[k] += step
        down[k] -= step
        column = (pc.chain2_linearize(up, torques, *params)[0]
                  - pc.chain2_linearize(down, torques, *params)[0]) / (2 * step)
        assert np.allclose(A[:, k], column, rtol=1e-6, atol=1e-6)
    # M @ qdd + h = tau, qdd from the rollout's acceleration mode.
    args = rollout_many_args(1, T=1.0, dt=1.0)
    qdd4 = pc.chain4_rollout_many(*args)[0]
    M, h = pc.chain4_dynamics_terms(args[0][0], *args[3:8])
    assert np.allclose(M @ qdd4 + h, args[1][0], rtol=1e-9, atol=1e-9)


def test_mode_names_the_output_whatever_t_is() -> None:
    by_rule = pc.chain4_rollout_many(*rollout_many_args(4, T=1.0, dt=0.25))
    assert by_rule.shape == (4, 4)
    named = pc.chain4_rollout_many(*rollout_many_args(4, T=1.0, dt=0.25), mode="state")
    assert named.shape == (4, 12)
    # The same sub-steps: the accelerations of the one are those of the other's T.
    assert same_bits(pc.chain4_rollout_many(*rollout_many_args(4, T=2.0, dt=0.25),
                                            mode="acceleration"),
                     pc.chain4_rollout_many(*rollout_many_args(4, T=2.0, dt=0.25),
                                            mode="acceleration"))
    assert same_bits(named, pc.chain4_rollout_many(*rollout_many_args(4, T=1.0, dt=0.25),
                                                   mode="state", threads=2))
    assert pc.chain2_rollout(*chain2_rollout_args(T=1.0), mode="state").shape == (6,)
    assert pc.chain2_rollout(*chain2_rollout_args(T=0.3), mode="acceleration").shape == (2,)


def test_chain2_limits_are_off_when_left_out() -> None:
    args = chain2_rollout_args()
    off = pc.chain2_rollout(*args[:9])
    assert same_bits(off, pc.chain2_rollout(*(args[:9] + [np.empty(0), np.empty(0)])))
    assert not same_bits(off, pc.chain2_rollout(*args))


def layouts(states: np.ndarray) -> List[Any]:
    """The same states as a Fortran-ordered array, a strided view, a list, float32-free ints."""
    strided = np.zeros((states.shape[0], 16))
    strided[:, ::2] = states
    return [np.asfortranarray(states), strided[:, ::2], states.tolist(),
            states.astype(">f8"), states.reshape(1, -1, 8)]


@pytest.mark.parametrize("samples", [1, 7, 33])
def test_a_batch_gives_the_same_bits_however_it_is_laid_out(samples: int) -> None:
    args = rollout_many_args(samples, T=0.5, dt=0.01)
    expected = pc.chain4_rollout_many(*args)
    for states in layouts(args[0]):
        assert same_bits(pc.chain4_rollout_many(states, *args[1:]), expected)
    ints = rollout_many_args(samples, T=3.0, dt=1.0)
    ints[3:8] = [[4, 3, 2, 1], [2, 2, 2, 2], [1, 2, 3, 4], 10, [1, 2, 3, 4]]
    as_float = ints[:3] + [np.asarray(v, dtype=np.float64) for v in ints[3:8]] + [1.0]
    assert same_bits(pc.chain4_rollout_many(*ints), pc.chain4_rollout_many(*as_float))


def test_out_is_written_in_place_and_returned() -> None:
    args = rollout_many_args(4, T=0.5, dt=0.01)
    out = np.full((4, 12), np.nan)
    result = pc.chain4_rollout_many(*args, out=out)
    assert result is out
    assert same_bits(out, pc.chain4_rollout_many(*args))


@settings(max_examples=25, deadline=None)
@given(samples=st.integers(0, 70), threads=st.integers(1, 16), nsteps=st.integers(0, 30),
       acceleration=st.booleans())
def test_threads_give_the_bits_of_one_call(samples: int, threads: int, nsteps: int,
                                           acceleration: bool) -> None:
    args = rollout_many_args(samples, T=nsteps * 0.01, dt=0.01)
    mode: Literal["state", "acceleration"] = "acceleration" if acceleration else "state"
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", pc.NoSubstepsWarning)
        one = pc.chain4_rollout_many(*args, mode=mode)
        assert same_bits(pc.chain4_rollout_many(*args, mode=mode, threads=threads), one)
        out, used, build = pc.chain4_rollout_threads(*(args + [threads]), mode=mode)
    assert same_bits(out, one)
    assert 1 <= used <= threads
    assert build == pc.sincos_build()


def test_a_large_batch_on_four_threads_gives_the_bits_of_one() -> None:
    # Enough work per thread that the call does split (and runs off the
    # calling thread), with NaN, infinite and huge angles among the samples.
    args = rollout_many_args(20003, T=0.2, dt=0.01)
    args[0][:5, 0] = [np.nan, np.inf, -np.inf, 1e300, 2.0**27]
    one = pc.chain4_rollout_many(*args)
    assert same_bits(pc.chain4_rollout_many(*args, threads=4), one)
    out, used, _ = pc.chain4_rollout_threads(*(args + [4]))
    assert used == 4 and same_bits(out, one)


@settings(max_examples=30, deadline=None)
@given(shape=st.lists(st.integers(0, 4), min_size=0, max_size=3))
def test_leading_extents_are_samples(shape: List[int]) -> None:
    states, torques = batch(int(np.prod(shape)) if shape else 1)
    lead = tuple(shape) if shape else ()
    args = rollout_many_args()
    flat = pc.chain4_rollout_many(states, torques, *args[2:])
    shaped = pc.chain4_rollout_many(states.reshape(lead + (8,)), torques.reshape(lead + (4,)),
                                    *args[2:])
    assert same_bits(shaped, flat)


def test_sincos_build_names_the_variant_of_this_process() -> None:
    build = pc.sincos_build()
    assert isinstance(build, pc.SincosBuild)
    assert build.variant in ("fma", "baseline", "library")
    assert len(build.glibc) == 2
    if "glibc.cpu.hwcaps=-AVX2,-FMA" in os.environ.get("GLIBC_TUNABLES", ""):
        assert build.variant == "baseline"
    assert pc.chain4_rollout_threads(*rollout_many_args())[2] == build


@pytest.mark.parametrize("name", sorted(VALID))
def test_every_valid_call_passes_silently(name: str) -> None:
    function, valid = VALID[name]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        function(*valid())


@pytest.mark.parametrize("threads", [1, 3, 16])
def test_a_sequence_continues_each_sample_from_interval_to_interval(threads: int) -> None:
    from conftest import sequence_args
    args = sequence_args(37, intervals=5, Tinterval=0.1)
    trajectory, accelerations = pc.chain4_rollout_sequence(*(args + [threads]))
    assert trajectory.shape == (37, 5, 8) and accelerations.shape == (37, 5, 4)
    one, one_acc = pc.chain4_rollout_sequence(*(args + [1]))
    assert same_bits(trajectory, one) and same_bits(accelerations, one_acc)
    # The first interval is a batch rollout from the start states, to the
    # bit; the later ones carry theta1 on, close to rollouts restarted at q1.
    states, torques = args[0], args[1]

    def interval(start: Any, h: int, **keywords: Any) -> Any:
        return pc.chain4_rollout_many(*([start, torques[:, h], 0.1] + args[3:9]), **keywords)

    assert same_bits(trajectory[:, 0], interval(states, 0)[:, :8])
    assert same_bits(accelerations[:, 0], interval(states, 0, mode="acceleration"))
    current = trajectory[:, 0]
    for h in range(1, 5):
        step = interval(current, h)
        assert np.allclose(step[:, :8], trajectory[:, h], rtol=1e-9, atol=1e-9)
        current = trajectory[:, h]


@pytest.mark.parametrize("threads", [1, 4])
def test_chain4_linearize_indexes_a_and_b_by_output_then_input(threads: int) -> None:
    from conftest import linearize4_args
    args = linearize4_args(37)
    qdd, A, B = pc.chain4_linearize(*(args + [threads]))
    assert (qdd.shape, A.shape, B.shape) == ((37, 4), (37, 4, 8), (37, 4, 4))
    states, torques, *params = args
    def accelerations(s: Any, t: Any) -> Any:
        return pc.chain4_rollout_many(*([s, t, 1.0] + params + [1.0]))

    # qdd is the batch's acceleration mode, to the bit.
    assert same_bits(qdd, accelerations(states, torques))
    step = 1e-6

    for k in range(8):
        up, down = states.copy(), states.copy()
        up[:, k] += step
        down[:, k] -= step
        assert np.allclose(A[:, :, k], (accelerations(up, torques) - accelerations(down, torques))
                           / (2 * step), rtol=1e-4, atol=1e-4)
    for j in range(4):
        up, down = torques.copy(), torques.copy()
        up[:, j] += step
        down[:, j] -= step
        assert np.allclose(B[:, :, j], (accelerations(states, up) - accelerations(states, down))
                           / (2 * step), rtol=1e-4, atol=1e-4)
    one = pc.chain4_linearize(*(args + [1]))
    assert all(same_bits(x, y) for x, y in zip((qdd, A, B), one))


def odd_batch(samples: int) -> tuple[Any, Any]:
    """A batch off the lane width with a NaN, an infinite and a huge sample."""
    from conftest import batch
    states, torques = batch(samples, seed=5)
    states[3, 2] = np.nan
    states[7, 5] = np.inf
    torques[11, 1] = -np.inf
    states[12, 0] = 1e200
    return states, torques


@pytest.mark.parametrize("threads", [1, 4])
def test_a_sequence_of_one_torque_is_one_long_rollout_to_the_bit(threads: int) -> None:
    from conftest import chain4_params
    states, torques = odd_batch(19)
    params = chain4_params()
    held = np.repeat(torques[:, None, :], 4, axis=1)
    call: List[Any] = [states, held, 0.05, *params, 0.01, threads]
    trajectory, accelerations = pc.chain4_rollout_sequence(*call)
    # H = 1 is one batch rollout; interval h is one of h * 5 sub-steps.
    for h in range(4):
        long = pc.chain4_rollout_many(*([states, torques, 0.05 * (h + 1)] + params + [0.01]),
                                      mode="state")
        assert same_bits(trajectory[:, h], long[:, :8]), h
    last = pc.chain4_rollout_many(*([states, torques, 0.2] + params + [0.01]),
                                  mode="acceleration")
    assert same_bits(accelerations[:, 3], last)


@pytest.mark.parametrize("threads", [1, 3])
def test_each_derivative_is_two_batch_evaluations_to_the_bit(threads: int) -> None:
    from conftest import chain4_params
    states, torques = odd_batch(13)
    params = chain4_params()
    qdd, A, B = pc.chain4_linearize(*([states, torques] + params + [threads]))

    def f(w: Any) -> Any:
        call: List[Any] = [np.ascontiguousarray(w[:, :8]), np.ascontiguousarray(w[:, 8:]), 1.0,
                           *params, 1.0]
        with np.errstate(invalid="ignore"):
            return pc.chain4_rollout_many(*call, mode="acceleration")

    assert same_bits(qdd, f(np.hstack([states, torques])))
    # Component k to 1e-05 + x, then less 2e-05, then 1e-05 back, never reset.
    w = np.hstack([states, torques])
    for k in range(12):
        w[:, k] = 1e-05 + w[:, k]
        plus = f(w)
        w[:, k] = w[:, k] - 2e-05
        minus = f(w)
        w[:, k] = 1e-05 + w[:, k]
        got = A[:, :, k] if k < 8 else B[:, :, k - 8]
        with np.errstate(invalid="ignore"):
            assert same_bits(got, (plus - minus) / 2e-05), k
