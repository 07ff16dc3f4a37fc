"""Bit-reproducible kernels for planar pendulum chains and movement primitives.

The functions of the MATLAB/Octave MEX modules of the same names, over the
same checks and loops, giving the same bits: batch first, C-ordered
float64 NumPy arrays whose memory is the MEX module's (states ``(N, 8)``
are MATLAB's ``8 x N``).
"""

from __future__ import annotations

import threading
from typing import NamedTuple, Tuple

from ._errors import (
    Cancelled,
    ChainError,
    ChainMemoryError,
    ChainTypeError,
    ChainValueError,
    ChainWarning,
    DimensionMismatchWarning,
    NoSubstepsWarning,
    StateRowsWarning,
    TorqueRowsWarning,
    _error,
    _warn,
)
from ._native import (
    MAX_THREADS,
    Cancel,
    _sincos_facts,
    attractor_rollout,
    chain2_linearize,
    chain2_rollout,
    chain4_dynamics_terms,
    chain4_linearize,
    chain4_rollout_many,
    chain4_rollout_sequence,
    chain4_rollout_threads,
)
from ._native import _bind

__version__ = "0.1.0"

__all__ = [
    "MAX_THREADS",
    "Cancel",
    "Cancelled",
    "ChainError",
    "ChainMemoryError",
    "ChainTypeError",
    "ChainValueError",
    "ChainWarning",
    "DimensionMismatchWarning",
    "NoSubstepsWarning",
    "SincosBuild",
    "StateRowsWarning",
    "TorqueRowsWarning",
    "attractor_rollout",
    "chain2_linearize",
    "chain2_rollout",
    "chain4_dynamics_terms",
    "chain4_linearize",
    "chain4_rollout_many",
    "chain4_rollout_sequence",
    "chain4_rollout_threads",
    "sincos_build",
]


class SincosBuild(NamedTuple):
    """What decides the bits of sines and cosines in this process.

    Two processes give the same rollout bits when their SincosBuild is
    equal (on the same build of this package).
    """

    variant: str
    """``'fma'`` or ``'baseline'`` (the exact lane code of the C library's
    sincos build that the self-test found), or ``'library'`` (the C
    library's own call for every lane)."""
    glibc: Tuple[int, int]
    """The C library's version, major and minor; (0, 0) when not glibc."""


def _read_sincos_build() -> SincosBuild:
    variant, glibc = _sincos_facts()
    return SincosBuild(variant, (glibc[0], glibc[1]))


_SINCOS_BUILD = _read_sincos_build()


def sincos_build() -> SincosBuild:
    """What decides the bits of sines and cosines in this process.

    Returns
    -------
    SincosBuild
        The same facts as the third output of the MEX module
        chain4_rollout_threads, whose variant 1, 2, 3 is 'fma',
        'baseline', 'library'.  Settled at import: it never changes
        within a process.
    """
    return _SINCOS_BUILD


_bind(_error, _warn, sincos_build, threading.main_thread().ident)
