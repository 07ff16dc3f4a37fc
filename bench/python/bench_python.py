"""The Python package against its peers, for scripts/bench.sh.

    bench_python.py [--rounds R] [--octave OCTAVE_CLI --modules DIR]
                    [--only small|large|threaded]

Prints @row and @note lines (bench.sh's table format) for, in interleaved
rounds (round r runs every contender once, the order rotated):
  - the small call, chain4_rollout_many with N = 1 and one sub-step,
    against the empty binding given the same arguments
    (pendulum_chain._native._empty_chain4_rollout_many, which reads
    nothing), beside it the binding that only views the nine inputs as the
    call does (_viewed_chain4_rollout_many), and the Octave module's small
    call;
  - N = 10^4, 100 sub-steps, against the Octave module, both on one CPU;
  - threads=4 against one call at N = 10^5, 100 sub-steps, and the Octave
    module chain4_rollout_threads with 4 threads against its one thread.
Octave runs in one octave-cli process beside this one (octave_peer.m),
timing its own loop of calls when its turn in a round comes.  Without
--octave the Octave contenders are skipped with a note.
"""

from __future__ import annotations

import argparse
import os
import subprocess
import tempfile
import time
from pathlib import Path
from typing import Callable, Optional

import numpy as np

import pendulum_chain
from pendulum_chain import _native

HERE = Path(__file__).resolve().parent
M = np.array([4.0, 3, 2, 1])
L = np.array([2.0, 2, 2, 2])
INERTIA = np.array([1.0, 2, 3, 4])
G = 10.0
D = np.array([1.0, 2, 3, 4])


def batch(n: int) -> tuple[np.ndarray, np.ndarray]:
    """Half near hanging, half near upright; small rates; random torques."""
    rng = np.random.default_rng(20261218)
    x = np.zeros((n, 8))
    x[:, 0::2] = 0.2 * (2 * rng.random((n, 4)) - 1)
    x[:, 1::2] = 0.5 * (2 * rng.random((n, 4)) - 1)
    x[::2, 0] -= np.pi
    u = 5 * (2 * rng.random((n, 4)) - 1)
    return x, u


def current_cpu() -> int:
    """The CPU this thread last ran on (field 39 of /proc/thread-self/stat)."""
    stat = Path("/proc/thread-self/stat").read_text()
    return int(stat[stat.rindex(")") + 2:].split()[36])


class Octave:
    """octave-cli running octave_peer.m, answering one command at a time."""

    def __init__(self, octave_cli: str, modules: str):
        self.folder = tempfile.TemporaryDirectory(prefix="bench-python-")
        self.count = 0
        self.process = subprocess.Popen(
            [octave_cli, "--norc", "--no-history", "--no-window-system", "--eval",
             f"addpath('{modules}'); addpath('{HERE}'); octave_peer('{self.folder.name}')"],
            stdin=subprocess.DEVNULL)

    def ask(self, command: str, wait: bool = True) -> float:
        self.count += 1
        folder = Path(self.folder.name)
        (folder / "next").write_text(command + "\n")
        os.rename(folder / "next", folder / f"cmd-{self.count}")
        answer = folder / f"ans-{self.count}"
        while wait and not answer.exists():
            if self.process.poll() is not None:
                raise RuntimeError(f"octave-cli ended on {command!r}")
            # Seldom: on the CPU the large section shares, a look takes from Octave's time.
            time.sleep(0.005)
        return float(answer.read_text().split()[1]) if wait else 0.0

    def load(self, name: str, x: np.ndarray, u: np.ndarray) -> None:
        path = Path(self.folder.name) / f"{name}.bin"
        with open(path, "wb") as f:
            f.write(np.ascontiguousarray(x, "<f8").tobytes())
            f.write(np.ascontiguousarray(u, "<f8").tobytes())
        self.ask(f"load {name} {len(x)} {path}")

    def timer(self, name: str, k: int, T: float, dt: float,
              threads: Optional[int] = None) -> Callable[[], float]:
        if threads is None:
            return lambda: self.ask(f"run {name} {k} {T!r} {dt!r}")
        return lambda: self.ask(f"threads {name} {k} {T!r} {dt!r} {threads}")

    def set_cpus(self, cpus: set[int]) -> None:
        """Every thread of octave-cli on `cpus`."""
        for task in Path(f"/proc/{self.process.pid}/task").iterdir():
            try:
                os.sched_setaffinity(int(task.name), cpus)
            except ProcessLookupError:
                pass

    def close(self) -> None:
        if self.process.poll() is None:
            self.ask("quit", wait=False)
            self.process.wait(30)
        self.folder.cleanup()


def loop(function: Callable[..., object], k: int, x: np.ndarray, u: np.ndarray, T: float,
         dt: float, threads: Optional[int] = None) -> Callable[[], float]:
    """k calls as a user writes them; the seconds they took."""
    def run() -> float:
        f, m, l, i, g, d = function, M, L, INERTIA, G, D
        if threads is None:
            t0 = time.perf_counter()
            for _ in range(k):
                f(x, u, T, m, l, i, g, d, dt)
        else:
            t0 = time.perf_counter()
            for _ in range(k):
                f(x, u, T, m, l, i, g, d, dt, threads=threads)
        return time.perf_counter() - t0
    return run


def quantile(v: list[float], p: float) -> float:
    """Linear interpolation between order statistics, as the other halves do."""
    s = sorted(v)
    at = p * (len(s) - 1)
    lo = int(at)
    hi = min(lo + 1, len(s) - 1)
    return s[lo] + (at - lo) * (s[hi] - s[lo])


def rounds(timers: list[Callable[[], float]], count: int) -> list[list[float]]:
    for t in timers:
        t()  # warm up
    times: list[list[float]] = [[] for _ in timers]
    for r in range(count):
        order = list(range(len(timers)))
        order = order[r % len(order):] + order[:r % len(order)]
        for i in order:
            times[i].append(timers[i]())
    return times


def row(section: str, name: str, what: str, unit: str, per: float, t: list[float],
        ref: list[float], reading: str) -> float:
    ratios = [a / b for a, b in zip(t, ref)]
    ratio = quantile(t, 0.5) / quantile(ref, 0.5)
    print(f"@row|{section}|{name}|{what}|{unit}|{per * quantile(t, 0.5):.4g}|"
          f"{per * quantile(t, 0.25):.4g}|{per * quantile(t, 0.75):.4g}|{ratio:.4g}|"
          f"{quantile(ratios, 0.25):.4g}|{quantile(ratios, 0.75):.4g}|{reading}", flush=True)
    return ratio


def verdict(value: float, limit: float, at_most: bool) -> str:
    met = value <= limit if at_most else value >= limit
    return f"target {'<=' if at_most else '>='} {limit:g}x: {'met' if met else 'MISSED'}"


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--octave")
    parser.add_argument("--modules")
    parser.add_argument("--only", choices=["small", "large", "threaded"])
    options = parser.parse_args()
    octave = Octave(options.octave, options.modules) if options.octave else None
    try:
        for name, section in [("small", small), ("large", large), ("threaded", threaded)]:
            if options.only in (None, name):
                section(octave, options.rounds)
    finally:
        if octave is not None:
            octave.close()


def small(octave: Optional[Octave], count: int) -> None:
    section = ("Python: chain4_rollout_many's small call (N = 1, one sub-step, T = dt = 0.01) "
               "against the empty binding and the Octave module")
    x, u = batch(1)
    k = 20000
    timers = [loop(pendulum_chain.chain4_rollout_many, k, x, u, 0.01, 0.01),
              loop(_native._empty_chain4_rollout_many, k, x, u, 0.01, 0.01),
              loop(_native._viewed_chain4_rollout_many, k, x, u, 0.01, 0.01)]
    ko = 5000
    if octave is not None:
        octave.load("one", x, u)
        timers.append(octave.timer("one", ko, 0.01, 0.01))
    t = rounds(timers, count)
    per = 1e6 / k
    row(section, "python", "pendulum_chain.chain4_rollout_many, NumPy inputs", "us per call",
        per, t[0], t[0], "")
    empty = row(section, "empty binding", "_native._empty_chain4_rollout_many, same arguments",
                "us per call", per, t[1], t[0], "")
    python_over_empty = 1 / empty
    print(f"@note|{section}|the Python call is {python_over_empty:.2f}x the empty binding "
          f"({verdict(python_over_empty, 1.5, True)})")
    viewed = row(section, "viewing binding", "_native._viewed_chain4_rollout_many, same arguments",
                 "us per call", per, t[2], t[0], "")
    print(f"@note|{section}|the Python call is {1 / viewed:.2f}x the binding that only views its "
          f"inputs (no target: what is left is the checks, the output and the rollout)")
    if octave is None:
        print(f"@note|{section}|the Octave module: skipped (no octave-cli or no .mex build)")
        return
    scaled = [a * k / ko for a in t[3]]  # Octave ran ko calls a round
    ratio = row(section, "octave", "chain4_rollout_many.mex in octave-cli", "us per call", per,
                scaled, t[0], "")
    print(f"@note|{section}|the Python call is {1 / ratio:.2f}x the Octave module's "
          f"({verdict(1 / ratio, 0.5, True)})")


def large(octave: Optional[Octave], count: int) -> None:
    section = ("Python: chain4_rollout_many at N = 10^4, 100 sub-steps (T = 0.1, dt = 0.001), "
               "state mode, against the Octave module")
    if octave is None:
        print(f"@note|{section}|skipped: no octave-cli or no .mex build")
        return
    n, reps = 10_000, 3
    x, u = batch(n)
    octave.load("large", x, u)
    # Both on the CPU this thread is on: a call's worker thread starts on a
    # CPU the scheduler picks afresh each call, while Octave's loop stays on
    # its own, and on a shared machine the CPUs' speeds differ by more than
    # the gap measured.  The worker inherits this thread's CPUs.
    cpus = os.sched_getaffinity(0)
    one = {current_cpu()}
    os.sched_setaffinity(0, one)
    octave.set_cpus(one)
    try:
        t = rounds([loop(pendulum_chain.chain4_rollout_many, reps, x, u, 0.1, 0.001),
                    octave.timer("large", reps, 0.1, 0.001)], count)
    finally:
        os.sched_setaffinity(0, cpus)
        octave.set_cpus(cpus)
    per = 1e9 / (reps * n * 100)
    row(section, "python", "pendulum_chain.chain4_rollout_many", "ns per sample-step", per,
        t[0], t[0], "")
    ratio = row(section, "octave", "chain4_rollout_many.mex in octave-cli",
                "ns per sample-step", per, t[1], t[0], "")
    print(f"@note|{section}|the Python call takes {1 / ratio:.3f}x the Octave module's time "
          f"({verdict(1 / ratio, 1.05, True)})")


def threaded(octave: Optional[Octave], count: int) -> None:
    section = ("Python: chain4_rollout_many at N = 10^5, 100 sub-steps, threads=4 against "
               "one call, beside the Octave module chain4_rollout_threads")
    n = 100_000
    x, u = batch(n)
    timers = [loop(pendulum_chain.chain4_rollout_many, 1, x, u, 0.1, 0.001),
              loop(pendulum_chain.chain4_rollout_many, 1, x, u, 0.1, 0.001, threads=4)]
    if octave is not None:
        octave.load("threaded", x, u)
        timers += [octave.timer("threaded", 1, 0.1, 0.001, threads=1),
                   octave.timer("threaded", 1, 0.1, 0.001, threads=4)]
    t = rounds(timers, count)
    per = 1e9 / (n * 100)
    row(section, "one call", "pendulum_chain.chain4_rollout_many", "ns per sample-step", per,
        t[0], t[0], "")
    ratio = row(section, "threads=4", "the same with threads=4", "ns per sample-step", per,
                t[1], t[0], "")
    print(f"@note|{section}|threads=4 is {1 / ratio:.2f}x as fast as one call "
          f"({verdict(1 / ratio, 3.3, False)})")
    if octave is None:
        print(f"@note|{section}|the Octave module: skipped (no octave-cli or no .mex build)")
        return
    row(section, "octave, 1 thread", "chain4_rollout_threads.mex with threads = 1",
        "ns per sample-step", per, t[2], t[0], "")
    row(section, "octave, 4 threads", "chain4_rollout_threads.mex with threads = 4",
        "ns per sample-step", per, t[3], t[0], "")
    speedup = quantile(t[2], 0.5) / quantile(t[3], 0.5)
    print(f"@note|{section}|the Octave module's 4 threads are {speedup:.2f}x as fast as its "
          f"one thread, in the same rounds (the peer of the Python figure)")


if __name__ == "__main__":
    main()
