"""pendulum_chain.dask on a LocalCluster of worker processes on 127.0.0.1."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
import threading
import time
from collections.abc import Iterator
from typing import Any

import numpy as np
import pytest

distributed = pytest.importorskip("distributed")
from hypothesis import HealthCheck, given, settings  # noqa: E402
from hypothesis import strategies as st  # noqa: E402

import pendulum_chain  # noqa: E402
import pendulum_chain.dask as pcd  # noqa: E402

PARAMS = (np.array([4.0, 3, 2, 1]), np.array([2.0, 2, 2, 2]), np.array([1.0, 2, 3, 4]), 10.0,
          np.array([1.0, 2, 3, 4]))
N = 37


def batch(n: int, seed: int = 5) -> tuple[np.ndarray, np.ndarray]:
    rng = np.random.default_rng(seed)
    x = rng.standard_normal((n, 8))
    u = 5 * rng.standard_normal((n, 4))
    # A NaN, a huge angle and an infinite torque, wherever there are samples.
    x[3 % max(n, 1):4, 2] = np.nan
    x[5 % max(n, 1):6, 0] = 1e200
    u[7 % max(n, 1):8, 1] = np.inf
    return x, u


def same_bytes(a: np.ndarray, b: np.ndarray) -> bool:
    return a.shape == b.shape and a.tobytes() == b.tobytes()


@pytest.fixture(scope="module")
def client() -> Iterator[Any]:
    cluster = distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                       host="127.0.0.1", dashboard_address="127.0.0.1:0")
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


@pytest.mark.parametrize("T, dt", [(0.05, 0.01), (1.0, 0.1)], ids=["state", "acceleration"])
def test_default_chunks_give_one_calls_bytes(client: Any, T: float, dt: float) -> None:
    x, u = batch(N)
    one = pendulum_chain.chain4_rollout_many(x, u, T, *PARAMS, dt)
    assert same_bytes(pcd.chain4_rollout_many(client, x, u, T, *PARAMS, dt), one)
    out = np.full_like(one, -1.0)
    assert pcd.chain4_rollout_many(client, x, u, T, *PARAMS, dt, out=out) is out
    assert same_bytes(out, one)


@settings(max_examples=6, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(sizes=st.lists(st.integers(0, 20), min_size=1, max_size=7).filter(lambda s: sum(s) > 0))
def test_any_chunking_gives_one_calls_bytes(client: Any, sizes: list[int]) -> None:
    x, u = batch(sum(sizes), seed=len(sizes))
    one = pendulum_chain.chain4_rollout_many(x, u, 0.05, *PARAMS, 0.01)
    assert same_bytes(pcd.chain4_rollout_many(client, x, u, 0.05, *PARAMS, 0.01, chunks=sizes),
                      one)


def test_worker_killed_mid_run_and_the_batch_still_right(client: Any) -> None:
    # 24 chunks of about 0.1 s each (512 samples, 20 000 sub-steps) on 3
    # workers; one worker's process is killed 0.3 s in, the nanny starts
    # another, the chunks it held rerun.
    x, u = batch(24 * 512)
    pids = client.run(os.getpid)
    victim = sorted(pids)[0]
    one = pendulum_chain.chain4_rollout_many(x, u, 20.0, *PARAMS, 0.001)
    killer = threading.Timer(0.3, os.kill, (pids[victim], signal.SIGKILL))
    killer.start()
    start = time.monotonic()
    try:
        out = pcd.chain4_rollout_many(client, x, u, 20.0, *PARAMS, 0.001, chunks=24)
    finally:
        killer.cancel()
    assert time.monotonic() - start > 0.3, "the batch ended before the kill"
    assert same_bytes(out, one)
    client.wait_for_workers(3, timeout=30)
    assert victim not in client.run(os.getpid)


def other_bits_environment() -> dict[str, str] | None:
    """The environment of a worker whose C library gives the other sincos."""
    env = dict(os.environ)
    variant = pendulum_chain.sincos_build().variant
    if variant == "fma":
        env["GLIBC_TUNABLES"] = "glibc.cpu.hwcaps=-AVX2,-FMA"
    elif variant == "baseline" and "GLIBC_TUNABLES" in env:
        del env["GLIBC_TUNABLES"]
    else:
        return None
    return env


def test_worker_of_the_other_sincos_refused() -> None:
    env = other_bits_environment()
    if env is None:
        pytest.skip("this machine's C library has one sincos build only")
    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address="127.0.0.1:0") as cluster, \
            distributed.Client(cluster) as c:
        odd = subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_worker", cluster.scheduler_address,
             "--nthreads", "1", "--no-nanny", "--no-dashboard", "--host", "127.0.0.1"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            c.wait_for_workers(2, timeout=60)
            x, u = batch(N)
            with pytest.raises(pcd.ClusterBitsError) as raised:
                pcd.chain4_rollout_many(c, x, u, 0.05, *PARAMS, 0.01)
            assert raised.value.identifier == "chain4_rollout_many:clusterBits"
            other = "baseline" if pendulum_chain.sincos_build().variant == "fma" else "fma"
            assert f"{other} sine/cosine" in str(raised.value)
            assert "nothing was sent" in str(raised.value)
            assert not c.who_has(), "a chunk was sent"
        finally:
            odd.terminate()
            odd.wait(30)


@pytest.mark.parametrize("field, value", [
    ("variant", "library"), ("glibc", (2, 99)), ("version", "0.0.0"), ("machine", "aarch64")])
def test_worker_reporting_anything_else_refused(client: Any, field: str, value: Any) -> None:
    # Defined here, so that they travel by value: the workers cannot
    # import this file.
    def fake(field: str, value: Any) -> None:
        import pendulum_chain.dask as module
        real = module.build_report
        module.build_report = lambda: real()._replace(**{field: value})
        module._real_build_report = real  # type: ignore[attr-defined]

    def restore() -> None:
        import pendulum_chain.dask as module
        module.build_report = module._real_build_report  # type: ignore

    victim = sorted(client.nthreads())[1]
    client.run(fake, field, value, workers=[victim])
    try:
        x, u = batch(N)
        with pytest.raises(pcd.ClusterBitsError, match=victim):
            pcd.chain4_rollout_many(client, x, u, 0.05, *PARAMS, 0.01)
    finally:
        client.run(restore, workers=[victim])


def test_chunk_on_a_worker_of_other_bits_refuses() -> None:
    # A worker that changed after the check: its chunk raises, not rolls.
    mine = pcd.build_report()
    x, u = batch(3)
    with pytest.raises(pcd.ClusterBitsError):
        pcd._rollout_chunk(mine._replace(variant="library"), x, u,
                           (0.05, *PARAMS, 0.01), None, None)


@pytest.mark.parametrize("change, identifier", [
    ({"client": "tcp://127.0.0.1:8786"}, "chain4_rollout_many:client"),
    ({"chunks": 0}, "chain4_rollout_many:chunks"),
    ({"chunks": [10, 10]}, "chain4_rollout_many:chunks"),
    ({"chunks": [40, -3]}, "chain4_rollout_many:chunks"),
    ({"chunks": 2.5}, "chain4_rollout_many:chunks"),
    ({"retries": -1}, "chain4_rollout_many:retries"),
    ({"torques": np.zeros((2, 4))}, "chain4_rollout_many:tooFewElements"),
    ({"masses": np.zeros(3)}, "chain4_rollout_many:tooFewElements"),
    ({"states": np.zeros((N, 8), dtype=complex)}, "chain4_rollout_many:complex"),
    ({"states": np.zeros((N, 8), dtype=bool)}, "chain4_rollout_many:notDouble"),
    ({"mode": "both"}, "chain4_rollout_many:mode"),
    ({"out": np.zeros((N, 4))}, "chain4_rollout_many:outShape"),
    ({"out": np.zeros((N, 12), dtype=np.float32)}, "chain4_rollout_many:outType"),
    ({"cancel": object()}, "chain4_rollout_many:cancelToken"),
])
def test_bad_call_refused_before_anything_is_sent(client: Any, change: dict[str, Any],
                                                   identifier: str) -> None:
    x, u = batch(N)
    args: dict[str, Any] = {"client": client, "states": x, "torques": u, "masses": PARAMS[0]}
    keywords: dict[str, Any] = {"chunks": None, "retries": 3, "mode": None, "out": None,
                                "cancel": None}
    for key, value in change.items():
        (keywords if key in keywords else args)[key] = value
    with pytest.raises(pendulum_chain.ChainError) as raised:
        pcd.chain4_rollout_many(args["client"], args["states"], args["torques"], 0.05,
                                args["masses"], *PARAMS[1:], 0.01, **keywords)
    assert raised.value.identifier == identifier
    assert not client.who_has()


def test_cancel_stops_the_batch(client: Any) -> None:
    x, u = batch(24 * 512)
    token = pendulum_chain.Cancel()
    threading.Timer(0.2, token.set).start()
    start = time.monotonic()
    with pytest.raises(pendulum_chain.Cancelled) as raised:
        pcd.chain4_rollout_many(client, x, u, 20.0, *PARAMS, 0.001, chunks=24, cancel=token)
    assert raised.value.identifier == "chain4_rollout_many:interrupted"
    assert time.monotonic() - start < 1.5
    # The cancelled chunks are gone from the cluster.
    deadline = time.monotonic() + 10
    while client.who_has() and time.monotonic() < deadline:
        time.sleep(0.05)
    assert not client.who_has()
