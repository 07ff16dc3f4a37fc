"""The same random calls through the Octave modules and the Python functions.

    cross_host_test.py OCTAVE_CLI OCTAVE_MODULE_DIR [--seed S]

Run by the project's venv Python (the one that has pendulum_chain).  Makes
seeded random calls of every module, NaN, infinite and huge values, sample
counts that are no multiple of the lane width, acceleration mode and calls
without a sub-step among them; writes their inputs as raw little-endian
doubles, has octave-cli run them through the .mex modules
(cross_host_octave.m), runs them through pendulum_chain, and compares every
output byte, and the identifier of every call that raised.  Exits 1 naming
each difference.
"""

from __future__ import annotations

import argparse
import os
import subprocess
import sys
import tempfile
import warnings
from pathlib import Path
from typing import Any, Callable, Iterator

import numpy as np
import numpy.typing as npt

import pendulum_chain

HERE = Path(__file__).resolve().parent
# A value drawn for a state or torque: mostly ordinary, some special.
SPECIAL = np.array([np.nan, np.inf, -np.inf, 1e200, -1e9, 3e8, -0.0, 5e-324])


class Call:
    """One call: the module, its inputs as the MATLAB arrays, its outputs."""

    def __init__(self, module: str, nout: int, inputs: list[np.ndarray]):
        self.module = module
        self.nout = nout
        # Every input as MATLAB sees it: at least 2-D, in column order.
        self.inputs: list[npt.NDArray[np.float64]] = [
            np.asarray(a, dtype=np.float64).reshape(np.shape(a) + (1,) * (2 - np.ndim(a)))
            for a in inputs]


def values(rng: np.random.Generator, shape: tuple[int, ...], scale: float = 1.0,
           special: float = 0.0) -> np.ndarray:
    a = scale * rng.standard_normal(shape)
    if special:
        mask = rng.random(shape) < special
        a[mask] = rng.choice(SPECIAL, size=int(mask.sum()))
    return a


def positive(rng: np.random.Generator, n: int) -> np.ndarray:
    return 0.2 + 2 * rng.random((n, 1))


# (T, dt) pairs: state mode, acceleration mode (T within 0.001 of 1), one
# sub-step, and the no-sub-step cases (dt 0, dt of the other sign, NaN).
STEPS = [(0.05, 0.01), (1.0, 0.1), (1.0005, 0.001), (1.0, 1.0), (0.02, 0.02),
         (0.3, 0.0), (0.3, -0.1), (0.3, np.nan), (0.0, 0.01), (0.11, 0.01)]
# Sample counts, few multiples of 8 or 4.
SAMPLES = [0, 1, 3, 7, 13, 37, 101, 1003]


def random_calls(seed: int) -> Iterator[Call]:
    rng = np.random.default_rng(seed)

    def chain4_params() -> list[np.ndarray]:
        return [positive(rng, 4), positive(rng, 4), 0.1 * positive(rng, 4),
                np.array([[9.81 * rng.random() * 2]]), 0.3 * positive(rng, 4)]

    def chain2_params() -> list[np.ndarray]:
        return [positive(rng, 2), positive(rng, 2), 0.1 * positive(rng, 2),
                np.array([[9.81]]), 0.3 * positive(rng, 2)]

    for _ in range(12):
        yield Call("chain4_dynamics_terms", 2,
                   [values(rng, (8, 1), 2, special=0.1)] + chain4_params())
    for i, (T, dt) in enumerate(STEPS * 2):
        n = SAMPLES[i % len(SAMPLES)]
        special = 0.02 if i % 3 else 0.0
        x = values(rng, (8, n), 2, special)
        u = values(rng, (4, n), 5, special)
        p = chain4_params()
        args = [x, u, np.array([[T]])] + p + [np.array([[dt]])]
        yield Call("chain4_rollout_many", 1, args)
        yield Call("chain4_rollout_threads", 3, args + [np.array([[1 + i % 5]])])
    for i, (T, dt) in enumerate(STEPS):
        n = SAMPLES[1 + i % (len(SAMPLES) - 1)]
        h = 1 + i % 4
        special = 0.02 if i % 2 else 0.0
        rest = [np.array([[T]])] + chain4_params() + [np.array([[dt]])]
        yield Call("chain4_rollout_sequence", 2,
                   [values(rng, (8, n), 2, special), values(rng, (4, h, n), 5, special)] + rest
                   + [np.array([[1 + i % 3]])])
    for i in range(8):
        n = SAMPLES[1 + i % (len(SAMPLES) - 1)]
        yield Call("chain4_linearize", 3,
                   [values(rng, (8, n), 2, 0.02 * (i % 2)), values(rng, (4, n), 5)]
                   + chain4_params() + [np.array([[1 + i % 3]])])
    for _ in range(12):
        yield Call("chain2_linearize", 3,
                   [values(rng, (4, 1), 1, 0.1), values(rng, (2, 1), 3, 0.1)] + chain2_params())
    for i, (T, dt) in enumerate(STEPS):
        limits = [np.zeros((0, 0)), np.zeros((0, 0))] if i % 2 else \
            [np.array([[0.3, 0.2, 0.4, -0.1]]), np.array([[30, 0.7, 20, 0.4]])]
        yield Call("chain2_rollout", 1,
                   [values(rng, (4, 1), 1, 0.1 * (i % 2)), values(rng, (2, 1), 3),
                    np.array([[T]])] + chain2_params() + [np.array([[dt]])] + limits)
    for k in (1, 2, 7, 30):
        d = 1 + k % 4
        nf = k // 2
        yield Call("attractor_rollout", 3,
                   [values(rng, (d, 1)), values(rng, (d, 1)), values(rng, (d, 1)),
                    values(rng, (d, 1)), np.array([[25.0]]), np.array([[6.25]]),
                    values(rng, (d, nf), 50, special=0.05), values(rng, (d, 1)),
                    np.array([[1.0 + rng.random()]]), np.array([[0.01]]), np.array([[k]])])
    # Calls that raise: the identifier must be the same.
    yield Call("chain4_rollout_many", 1,
               [np.zeros((8, 3)), np.zeros((4, 2)), np.array([[0.1]])] + chain4_params()
               + [np.array([[0.01]])])
    yield Call("chain2_linearize", 3,
               [np.zeros((3, 1)), np.zeros((2, 1))] + chain2_params())


def python_argument(a: np.ndarray) -> Any:
    """The Python twin of a MATLAB array: the same memory, C-ordered."""
    if a.size == 1 and a.ndim == 2:
        return float(a[0, 0])
    if a.ndim == 2 and a.shape[1] == 1:
        return a[:, 0].copy()
    return a.reshape(-1, order="F").reshape(a.shape[::-1])


# Outputs that Python gives indexed [row, column], as the math writes
# them, where the MATLAB twin would be their transpose.
MATRICES = {("chain4_dynamics_terms", 1), ("chain2_linearize", 2), ("chain2_linearize", 3)}
# Batches of such matrices, (N, rows, cols).
BATCHED_MATRICES = {("chain4_linearize", 2), ("chain4_linearize", 3)}
VARIANTS = ["fma", "baseline", "library"]


def python_bytes(module: str, k: int, value: Any) -> bytes | None:
    """Output k of a Python call as the bytes of its MATLAB twin (None: not compared)."""
    if module == "chain4_rollout_threads" and k == 2:
        return None  # the thread ranges run: not a result
    if module == "chain4_rollout_threads" and k == 3:
        # SincosBuild as the MEX module's [variant, major, minor].
        value = [VARIANTS.index(value.variant) + 1, *value.glibc]
    a = np.asarray(value, dtype=np.float64)
    if (module, k) in MATRICES:
        a = a.T
    if (module, k) in BATCHED_MATRICES:
        a = np.swapaxes(a, 1, 2)
    return np.ascontiguousarray(a).tobytes()


def run_python(call: Call) -> tuple[list[bytes | None], str]:
    function: Callable[..., Any] = getattr(pendulum_chain, call.module)
    args = [python_argument(a) for a in call.inputs]
    try:
        outputs = function(*args)
    except pendulum_chain.ChainError as error:
        return [], str(error.identifier)
    if not isinstance(outputs, tuple):
        outputs = (outputs,)
    return [python_bytes(call.module, k, o) for k, o in enumerate(outputs, 1)], ""


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("octave_cli")
    parser.add_argument("module_dir")
    parser.add_argument("--seed", type=int, default=23)
    options = parser.parse_args()
    calls = list(random_calls(options.seed))
    with tempfile.TemporaryDirectory(prefix="cross-host-") as folder:
        path = Path(folder)
        with open(path / "calls.txt", "w") as manifest:
            for i, call in enumerate(calls):
                manifest.write(f"call c{i} {call.module} {call.nout} {len(call.inputs)}\n")
                for k, a in enumerate(call.inputs, 1):
                    manifest.write(f"in {' '.join(map(str, a.shape))}\n")
                    np.asfortranarray(a).reshape(-1, order="F").astype("<f8").tofile(
                        path / f"c{i}_in{k}.bin")
        subprocess.run(
            [options.octave_cli, "--norc", "--no-history", "--no-window-system", "--eval",
             f"addpath('{options.module_dir}'); addpath('{HERE}'); cross_host_octave('{folder}')"],
            check=True, stdin=subprocess.DEVNULL)
        octave: dict[str, Any] = {}
        for line in (path / "results.txt").read_text().splitlines():
            word = line.split()
            if word[0] == "err":
                octave[word[1]] = word[2]
            else:
                octave.setdefault(word[1], []).append(
                    np.fromfile(path / f"{word[1]}_out{word[2]}.bin", dtype="<f8").tobytes())
        differences = []
        compared = 0
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            for i, call in enumerate(calls):
                mine, identifier = run_python(call)
                theirs: Any = octave.get(f"c{i}")
                where = f"call {i} ({call.module}, inputs " \
                        f"{' '.join('x'.join(map(str, a.shape)) for a in call.inputs)})"
                if isinstance(theirs, str) or identifier:
                    if theirs != identifier:
                        differences.append(f"{where}: Octave raised {theirs!r}, Python {identifier!r}")
                    continue
                # attractor_rollout's third output, zeros, has no Python twin.
                for k, (got, want) in enumerate(zip(mine, theirs), 1):
                    if got is None:
                        continue
                    compared += len(want)
                    if got != want:
                        differences.append(f"{where}: output {k} differs ({len(got) // 8} "
                                           f"values in Python, {len(want) // 8} in Octave)")
    for d in differences:
        print(d)
    glibc = os.environ.get("GLIBC_TUNABLES", "")
    print(f"{len(calls)} calls, {compared} output bytes compared, sine/cosine "
          f"{pendulum_chain.sincos_build()}{' under ' + glibc if glibc else ''}: "
          f"{len(differences)} differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
