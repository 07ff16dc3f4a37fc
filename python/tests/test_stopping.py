"""Ctrl-C, cancel tokens and Python threads around long calls."""

from __future__ import annotations

import os
import signal
import threading
import time
from typing import Any, Callable, Dict, Iterator, List

import numpy as np
import pytest

import pendulum_chain as pc
from conftest import Args, attractor_args, chain2_rollout_args, rollout_many_args, same_bits


def long_call(name: str) -> Callable[..., Any]:
    """A call of a second or more (many for most), keyword arguments passed on."""
    if name.startswith("chain4_rollout"):
        many = rollout_many_args(20000, T=1000.0, dt=0.01)
    if name == "chain4_rollout_many":
        return lambda **kw: pc.chain4_rollout_many(*many, **kw)
    if name == "chain4_rollout_many threads=4":
        return lambda **kw: pc.chain4_rollout_many(*many, threads=4, **kw)
    if name == "chain4_rollout_threads":
        return lambda **kw: pc.chain4_rollout_threads(*(many + [4]), **kw)
    if name == "chain4_rollout_sequence":
        sequence: Args = [many[0], np.zeros((20000, 50, 4)), 20.0] + many[3:]
        return lambda **kw: pc.chain4_rollout_sequence(*sequence, **kw)
    if name == "chain4_linearize":
        # 0.2 to 0.7 s on one thread, 250 MB of results.
        linearize = rollout_many_args(600000)
        linearize = linearize[:2] + linearize[3:8] + [1]
        return lambda **kw: pc.chain4_linearize(*linearize, **kw)
    if name == "chain2_rollout":
        chain2 = chain2_rollout_args(T=1e6)
        chain2[8] = 1e-3  # 10^9 sub-steps
        return lambda **kw: pc.chain2_rollout(*chain2, **kw)
    attractor = attractor_args(2.0e8)
    attractor[6] = np.zeros((0, 3))
    return lambda **kw: pc.attractor_rollout(*attractor, **kw)


LONG = ["attractor_rollout", "chain2_rollout", "chain4_linearize", "chain4_rollout_many",
        "chain4_rollout_many threads=4", "chain4_rollout_sequence", "chain4_rollout_threads"]


def stop_delay(name: str, call: Callable[..., Any], usual: float) -> float:
    """When to stop the call: `usual` seconds in, or sooner for a call that a
    fast machine may finish by then (chain4_linearize's length is set by its
    samples alone, and memory bounds those): a tenth of a plain call, whose
    length varies threefold from call to call here."""
    if name != "chain4_linearize":
        return usual
    started = time.monotonic()
    call()
    return min(usual, (time.monotonic() - started) / 10)


def after(seconds: float, action: Callable[[], None]) -> threading.Timer:
    timer = threading.Timer(seconds, action)
    timer.start()
    return timer


@pytest.fixture
def ctrl_c() -> Iterator[None]:
    """Python's own SIGINT handler, also where the tests were started with
    SIGINT ignored (as a background job of a shell without job control)."""
    old = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        yield
    finally:
        signal.signal(signal.SIGINT, old)


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signals reach Python's main thread only")
@pytest.mark.parametrize("name", LONG)
@pytest.mark.usefixtures("ctrl_c")
def test_ctrl_c_stops_a_long_call_at_once(name: str) -> None:
    call = long_call(name)
    sent: List[float] = []

    def interrupt() -> None:
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = after(stop_delay(name, call, 0.2), interrupt)
    try:
        with pytest.raises(KeyboardInterrupt) as caught:
            call()
        stopped = time.monotonic()
    finally:
        timer.cancel()
    module = name.split()[0]
    assert getattr(caught.value, "identifier", None) == f"{module}:interrupted"
    # Within 50 ms of the signal, and a margin for a loaded machine.
    assert stopped - sent[0] < 0.25, stopped - sent[0]


@pytest.mark.parametrize("name", LONG)
def test_a_cancel_token_stops_a_long_call(name: str) -> None:
    call = long_call(name)
    token = pc.Cancel()
    timer = after(stop_delay(name, call, 0.1), token.set)
    started = time.monotonic()
    try:
        with pytest.raises(pc.Cancelled) as caught:
            call(cancel=token)
    finally:
        timer.cancel()
    assert time.monotonic() - started < 1.0
    assert caught.value.identifier == f"{name.split()[0]}:interrupted"
    assert token.is_set()
    # A set token stops the next call too, until cleared.
    with pytest.raises(pc.Cancelled):
        call(cancel=token)
    token.clear()
    assert not token.is_set()


def test_a_cleared_or_unused_token_changes_no_result() -> None:
    args = rollout_many_args(5000, T=0.5, dt=0.01)
    token = pc.Cancel()
    assert same_bits(pc.chain4_rollout_many(*args, cancel=token), pc.chain4_rollout_many(*args))


def test_python_runs_while_a_long_call_runs() -> None:
    # The GIL is released: another Python thread counts on meanwhile.
    args = rollout_many_args(20000, T=3.0, dt=0.01)
    counts = [0]
    done = threading.Event()

    def count() -> None:
        while not done.is_set():
            counts[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    time.sleep(0.01)
    before = len(os.listdir("/proc/self/task"))
    try:
        started, counted = time.monotonic(), counts[0]
        pc.chain4_rollout_many(*args)
        took, during = time.monotonic() - started, counts[0] - counted
    finally:
        done.set()
        counter.join()
    assert took > 0.05, "the call must be long enough to see"
    assert during > 10000, during
    # No thread of the call outlives it (the counter has ended too).
    assert len(os.listdir("/proc/self/task")) == before - 1


def test_concurrent_threads_give_the_bits_of_sequential_calls() -> None:
    batches: List[Args] = [rollout_many_args(3000 + 101 * k, T=0.3 + 0.05 * k, dt=0.01)
                           for k in range(8)]
    for k, args in enumerate(batches):
        args[0] = args[0] + 0.01 * k
    expected = [pc.chain4_rollout_many(*args) for args in batches]
    results: Dict[int, Any] = {}
    errors: List[BaseException] = []

    def run(k: int) -> None:
        try:
            for _ in range(3):
                results[k] = pc.chain4_rollout_many(*batches[k], threads=1 + k % 3)
                assert same_bits(results[k], expected[k])
        except BaseException as error:  # noqa: BLE001 - reported below
            errors.append(error)

    workers = [threading.Thread(target=run, args=(k,)) for k in range(8)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert errors == []
    assert all(same_bits(results[k], expected[k]) for k in range(8))


def test_a_signal_handler_that_does_not_raise_lets_the_call_finish() -> None:
    if threading.current_thread() is not threading.main_thread():
        pytest.skip("signals reach Python's main thread only")
    args = rollout_many_args(20000, T=1.0, dt=0.01, )
    args[2] = 2.0
    seen: List[int] = []
    old = signal.signal(signal.SIGUSR1, lambda number, frame: seen.append(number))
    try:
        timer = after(0.02, lambda: os.kill(os.getpid(), signal.SIGUSR1))
        result = pc.chain4_rollout_many(*args)
        timer.join()
    finally:
        signal.signal(signal.SIGUSR1, old)
    assert seen == [signal.SIGUSR1]
    assert same_bits(result, pc.chain4_rollout_many(*args))
