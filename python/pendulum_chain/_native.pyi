"""The compiled kernels of pendulum_chain; use the package's functions."""

from typing import Any, Callable, Literal, Optional, Tuple

from pendulum_chain import SincosBuild

import numpy
import numpy.typing

_Array = numpy.typing.NDArray[numpy.float64]
_Mode = Optional[Literal["state", "acceleration"]]

MAX_THREADS: int

class Cancel:
    def __init__(self) -> None: ...
    def set(self) -> None: ...
    def clear(self) -> None: ...
    def is_set(self) -> bool: ...

def chain4_dynamics_terms(
    state: numpy.typing.ArrayLike,
    masses: numpy.typing.ArrayLike,
    lengths: numpy.typing.ArrayLike,
    inertias: numpy.typing.ArrayLike,
    g: numpy.typing.ArrayLike,
    damping: numpy.typing.ArrayLike,
) -> Tuple[_Array, _Array]: ...
def chain4_rollout_many(
    states: numpy.typing.ArrayLike,
    torques: numpy.typing.ArrayLike,
    T: numpy.typing.ArrayLike,
    masses: numpy.typing.ArrayLike,
    lengths: numpy.typing.ArrayLike,
    inertias: numpy.typing.ArrayLike,
    g: numpy.typing.ArrayLike,
    damping: numpy.typing.ArrayLike,
    dt: numpy.typing.ArrayLike,
    *,
    mode: _Mode = None,
    out: Optional[_Array] = None,
    threads: Optional[int] = None,
    cancel: Optional[Cancel] = None,
) -> _Array: ...
def chain4_rollout_threads(
    states: numpy.typing.ArrayLike,
    torques: numpy.typing.ArrayLike,
    T: numpy.typing.ArrayLike,
    masses: numpy.typing.ArrayLike,
    lengths: numpy.typing.ArrayLike,
    inertias: numpy.typing.ArrayLike,
    g: numpy.typing.ArrayLike,
    damping: numpy.typing.ArrayLike,
    dt: numpy.typing.ArrayLike,
    threads: Optional[int] = None,
    *,
    mode: _Mode = None,
    out: Optional[_Array] = None,
    cancel: Optional[Cancel] = None,
) -> Tuple[_Array, int, SincosBuild]: ...
def chain4_rollout_sequence(
    states: numpy.typing.ArrayLike,
    torques: numpy.typing.ArrayLike,
    Tinterval: numpy.typing.ArrayLike,
    masses: numpy.typing.ArrayLike,
    lengths: numpy.typing.ArrayLike,
    inertias: numpy.typing.ArrayLike,
    g: numpy.typing.ArrayLike,
    damping: numpy.typing.ArrayLike,
    dt: numpy.typing.ArrayLike,
    threads: Optional[int] = None,
    *,
    cancel: Optional[Cancel] = None,
) -> Tuple[_Array, _Array]: ...
def chain4_linearize(
    states: numpy.typing.ArrayLike,
    torques: numpy.typing.ArrayLike,
    masses: numpy.typing.ArrayLike,
    lengths: numpy.typing.ArrayLike,
    inertias: numpy.typing.ArrayLike,
    g: numpy.typing.ArrayLike,
    damping: numpy.typing.ArrayLike,
    threads: Optional[int] = None,
    *,
    cancel: Optional[Cancel] = None,
) -> Tuple[_Array, _Array, _Array]: ...
def chain2_linearize(
    state: numpy.typing.ArrayLike,
    torques: numpy.typing.ArrayLike,
    masses: numpy.typing.ArrayLike,
    lengths: numpy.typing.ArrayLike,
    inertias: numpy.typing.ArrayLike,
    g: numpy.typing.ArrayLike,
    damping: numpy.typing.ArrayLike,
) -> Tuple[_Array, _Array, _Array]: ...
def chain2_rollout(
    state: numpy.typing.ArrayLike,
    torques: numpy.typing.ArrayLike,
    T: numpy.typing.ArrayLike,
    masses: numpy.typing.ArrayLike,
    lengths: numpy.typing.ArrayLike,
    inertias: numpy.typing.ArrayLike,
    g: numpy.typing.ArrayLike,
    damping: numpy.typing.ArrayLike,
    dt: numpy.typing.ArrayLike,
    limits: Optional[numpy.typing.ArrayLike] = None,
    gains: Optional[numpy.typing.ArrayLike] = None,
    *,
    mode: _Mode = None,
    cancel: Optional[Cancel] = None,
) -> _Array: ...
def attractor_rollout(
    y0: numpy.typing.ArrayLike,
    yd0: numpy.typing.ArrayLike,
    g: numpy.typing.ArrayLike,
    gd: numpy.typing.ArrayLike,
    alpha: numpy.typing.ArrayLike,
    beta: numpy.typing.ArrayLike,
    F: numpy.typing.ArrayLike,
    w: numpy.typing.ArrayLike,
    tau: numpy.typing.ArrayLike,
    dt: numpy.typing.ArrayLike,
    K: numpy.typing.ArrayLike,
    *,
    cancel: Optional[Cancel] = None,
) -> Tuple[_Array, _Array]: ...
def _empty_chain4_rollout_many(
    states: numpy.typing.ArrayLike,
    torques: numpy.typing.ArrayLike,
    T: numpy.typing.ArrayLike,
    masses: numpy.typing.ArrayLike,
    lengths: numpy.typing.ArrayLike,
    inertias: numpy.typing.ArrayLike,
    g: numpy.typing.ArrayLike,
    damping: numpy.typing.ArrayLike,
    dt: numpy.typing.ArrayLike,
    *,
    mode: _Mode = None,
    out: Optional[_Array] = None,
    threads: Optional[int] = None,
    cancel: Optional[Cancel] = None,
) -> None: ...
def _viewed_chain4_rollout_many(
    states: numpy.typing.ArrayLike,
    torques: numpy.typing.ArrayLike,
    T: numpy.typing.ArrayLike,
    masses: numpy.typing.ArrayLike,
    lengths: numpy.typing.ArrayLike,
    inertias: numpy.typing.ArrayLike,
    g: numpy.typing.ArrayLike,
    damping: numpy.typing.ArrayLike,
    dt: numpy.typing.ArrayLike,
    *,
    mode: _Mode = None,
    out: Optional[_Array] = None,
    threads: Optional[int] = None,
    cancel: Optional[Cancel] = None,
) -> None: ...
def _sincos_facts() -> Tuple[str, Tuple[int, int]]: ...
def _bind(
    make_error: Callable[[str, str], BaseException],
    warn: Callable[[str, str], None],
    sincos_build: Callable[[], Any],
    main_thread: Optional[int],
) -> None: ...
