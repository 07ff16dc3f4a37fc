"""Valid calls of every function, batch first, as the MEX tests' valid calls."""

from __future__ import annotations

from typing import Any, Callable, Dict, List

import numpy as np
import numpy.typing as npt
import pytest

import pendulum_chain as pc

Args = List[Any]


def chain4_params() -> Args:
    """masses, lengths, inertias, g, damping of the four-link chain."""
    return [
        np.array([4.0, 3, 2, 1]),
        np.array([2.0, 2, 2, 2]),
        np.array([1.0, 2, 3, 4]),
        10.0,
        np.array([1.0, 2, 3, 4]),
    ]


def chain2_params() -> Args:
    return [np.array([2.1, 0.9]), np.array([0.7, 1.3]), np.array([0.05, 0.03]), 9.81,
            np.array([0.2, 0.15])]


def batch(samples: int, seed: int = 1) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]:
    """Random states (N, 8) about the hanging chain and torques (N, 4)."""
    rng = np.random.default_rng(seed)
    states = rng.normal(0.0, 0.5, (samples, 8))
    states[:, 0] -= np.pi
    return states, rng.normal(0.0, 2.0, (samples, 4))


def rollout_many_args(samples: int = 3, T: float = 2.0, dt: float = 1.0) -> Args:
    states, torques = batch(samples)
    masses, lengths, inertias, g, damping = chain4_params()
    return [states, torques, T, masses, lengths, inertias, g, damping, dt]


def dynamics_terms_args() -> Args:
    return [np.array([0.3, 1, 0.2, 2, 0.1, 3, -0.4, 4]), *chain4_params()]


def linearize_args() -> Args:
    return [np.array([0.3, 0.1, -0.2, 0.4]), np.array([1.0, 2]), np.array([1.0, 1]),
            np.array([1.0, 1]), np.array([0.1, 0.1]), 9.81, np.array([0.1, 0.1])]


def chain2_rollout_args(T: float = 0.3) -> Args:
    masses, lengths, inertias, g, damping = chain2_params()
    return [np.array([-2.9, 0.6, 0.35, -0.4]), np.array([0.7, -0.3]), T, masses, lengths,
            inertias, g, damping, 0.01, np.array([0.3, 0.2, 0.4, -0.1]),
            np.array([30, 0.7, 20, 0.4])]


def attractor_args(K: float = 6) -> Args:
    # F: four steps of three dimensions, the last step never read.
    F = np.array([[3.1, 0.4, -2.8], [-2.2, 5.5, 0.6], [0.9, -1.3, 4.4],
                  [np.nan, np.nan, np.nan]])
    return [np.array([0.3, -1.7, 2.25]), np.array([0.1, 0.45, -0.6]), np.array([1.1, 0.7, -0.35]),
            np.array([2.3, -1.7, 0.61]), 25.3, 6.1, F, np.array([1.7, -0.9, 2.3]), 1.1, 0.021, K]


def sequence_args(samples: int = 3, intervals: int = 2, Tinterval: float = 0.05) -> Args:
    states, _ = batch(samples)
    torques = np.random.default_rng(2).normal(0.0, 2.0, (samples, intervals, 4))
    masses, lengths, inertias, g, damping = chain4_params()
    return [states, torques, Tinterval, masses, lengths, inertias, g, damping, 0.01]


def linearize4_args(samples: int = 3) -> Args:
    states, torques = batch(samples)
    return [states, torques, *chain4_params()]


# Each function with one valid call, its positional arguments' names as the
# MEX module's inputs.
VALID: Dict[str, tuple[Callable[..., Any], Callable[[], Args]]] = {
    "chain4_dynamics_terms": (pc.chain4_dynamics_terms, dynamics_terms_args),
    "chain4_rollout_many": (pc.chain4_rollout_many, rollout_many_args),
    "chain2_linearize": (pc.chain2_linearize, linearize_args),
    "chain2_rollout": (pc.chain2_rollout, chain2_rollout_args),
    "attractor_rollout": (pc.attractor_rollout, attractor_args),
    "chain4_rollout_threads": (pc.chain4_rollout_threads,
                               lambda: rollout_many_args(17) + [2]),
    "chain4_rollout_sequence": (pc.chain4_rollout_sequence, lambda: sequence_args() + [2]),
    "chain4_linearize": (pc.chain4_linearize, lambda: linearize4_args() + [2]),
}


def same_bits(a: Any, b: Any) -> bool:
    """Equal to the last bit, NaN payloads and signed zeros included."""
    a, b = np.asarray(a), np.asarray(b)
    return bool(a.shape == b.shape and a.dtype == b.dtype and a.tobytes() == b.tobytes())


@pytest.fixture
def long_batch() -> Args:
    """A chain4_rollout_many call of many seconds: 20 000 samples, 10^5 sub-steps."""
    return rollout_many_args(20000, T=1000.0, dt=0.01)
