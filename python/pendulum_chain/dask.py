"""chain4_rollout_many spread over a Dask cluster, every byte of one call.

Needs the ``dask`` extra (``pip install "pendulum-chain[dask]"``), which
installs ``distributed``.  Every worker must have the same ``pendulum_chain``
installed.

Example
-------
>>> from distributed import Client
>>> import pendulum_chain.dask
>>> client = Client("tcp://scheduler:8786")              # doctest: +SKIP
>>> out = pendulum_chain.dask.chain4_rollout_many(
...     client, X, U, 0.2, masses, lengths, inertias, g, damping, 0.001)  # doctest: +SKIP
"""

from __future__ import annotations

import importlib.util
import operator
import platform
import uuid
from typing import Any, Literal, NamedTuple, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

import pendulum_chain as _pc

if importlib.util.find_spec("distributed") is None:  # the extra is missing
    raise ImportError('pendulum_chain.dask needs the distributed package: '
                      'pip install "pendulum-chain[dask]"')
import distributed  # noqa: E402

__all__ = ["BuildReport", "ClusterBitsError", "ClusterError", "build_report",
           "chain4_rollout_many"]

_MODULE = "chain4_rollout_many"
_Mode = Optional[Literal["state", "acceleration"]]
# How often the caller looks at Ctrl-C and the cancel token while it waits.
_POLL_SECONDS = 0.02


class BuildReport(NamedTuple):
    """What decides the bits of a rollout in one process.

    Two processes with equal reports give the same bits for the same call.
    """

    machine: str
    """``platform.machine()``, e.g. ``'x86_64'``."""
    variant: str
    """The exact sine/cosine variant: ``'fma'``, ``'baseline'`` or ``'library'``."""
    glibc: tuple[int, int]
    """The C library's version (major, minor)."""
    version: str
    """``pendulum_chain.__version__``."""

    def __str__(self) -> str:
        return (f"{self.machine}, {self.variant} sine/cosine, C library "
                f"{self.glibc[0]}.{self.glibc[1]}, pendulum_chain {self.version}")


def build_report() -> BuildReport:
    """This process's `BuildReport` (``sincos_build()``, machine, version)."""
    build = _pc.sincos_build()
    return BuildReport(platform.machine(), str(build.variant),
                       (int(build.glibc[0]), int(build.glibc[1])), str(_pc.__version__))


class ClusterError(_pc.ChainError, RuntimeError):
    """A cluster that cannot run the batch; ``.identifier`` says why."""


class ClusterBitsError(ClusterError):
    """Workers that would give other bits than the caller.

    ``.identifier`` is ``'chain4_rollout_many:clusterBits'``.
    """


def _cluster_bits(workers: Sequence[str], mine: BuildReport, sent: bool) -> ClusterBitsError:
    what = "the batch failed" if sent else "nothing was sent"
    return ClusterBitsError(
        f"The workers {', '.join(workers)} would give other bits than this process "
        f"({mine}); {what}.", f"{_MODULE}:clusterBits")


def _rollout_chunk(expected: BuildReport, states: np.ndarray, torques: np.ndarray,
                   params: tuple[Any, ...], mode: _Mode,
                   threads: Optional[int]) -> np.ndarray:
    # Runs on a worker: a worker that joined after the check, or changed,
    # refuses rather than mixing its bits in.
    here = build_report()
    if here != expected:
        try:
            address = distributed.get_worker().address
        except ValueError:  # not on a worker
            address = "this process"
        raise _cluster_bits([f"{address} ({here})"], expected, sent=True)
    return np.asarray(_pc.chain4_rollout_many(states, torques, *params, mode=mode,
                                              threads=threads))


def _check_cluster(client: "distributed.Client", mine: BuildReport) -> list[str]:
    reports = client.run(build_report, on_error="return")
    if not reports:
        raise ClusterError("The client's cluster has no workers; nothing was sent.",
                           f"{_MODULE}:noWorkers")
    differ = []
    for address in sorted(reports):
        theirs = reports[address]
        if isinstance(theirs, BaseException):
            differ.append(f"{address} (no report: {type(theirs).__name__}: {theirs})")
        elif tuple(theirs) != tuple(mine):
            differ.append(f"{address} ({BuildReport(*theirs)})")
    if differ:
        raise _cluster_bits(differ, mine, sent=False)
    return sorted(reports)


def _even_edges(n: int, count: int) -> list[int]:
    count = max(1, min(n, count))
    return [k * n // count for k in range(count + 1)]


def _chunk_edges(n: int, chunks: Union[int, Sequence[int], None], threads: int) -> list[int]:
    """Sample k of chunk j is edges[j] <= k < edges[j + 1]."""
    if chunks is None:
        return _even_edges(n, 2 * threads)
    if isinstance(chunks, (int, np.integer)) and not isinstance(chunks, (bool, np.bool_)):
        if chunks < 1:
            raise _chunks_error(f"{int(chunks)}")
        return _even_edges(n, int(chunks))
    try:
        sizes = [_whole(size) for size in chunks]  # type: ignore[union-attr]
    except TypeError:
        raise _chunks_error(f"a {type(chunks).__name__}") from None
    if any(size < 0 for size in sizes) or sum(sizes) != n:
        shown = str(sizes) if len(sizes) <= 8 else f"{len(sizes)} sizes"
        raise _chunks_error(f"{shown}, adding up to {sum(sizes)}, for {n} samples")
    edges = [0]
    for size in sizes:
        if size:
            edges.append(edges[-1] + size)
    return edges if len(edges) > 1 else [0, 0]


def _whole(value: Any) -> int:
    if isinstance(value, (bool, np.bool_)):
        raise TypeError("a bool is no chunk size")
    return operator.index(value)


def _chunks_error(given: str) -> _pc.ChainValueError:
    return _pc.ChainValueError(
        "Keyword chunks must be a chunk count of at least 1, or whole chunk sizes of at "
        f"least 0 adding up to the samples; got {given}.", f"{_MODULE}:chunks")


def chain4_rollout_many(client: "distributed.Client", states: npt.ArrayLike,
                        torques: npt.ArrayLike, T: npt.ArrayLike, masses: npt.ArrayLike,
                        lengths: npt.ArrayLike, inertias: npt.ArrayLike, g: npt.ArrayLike,
                        damping: npt.ArrayLike, dt: npt.ArrayLike, *,
                        mode: _Mode = None, out: Optional[np.ndarray] = None,
                        chunks: Union[int, Sequence[int], None] = None,
                        retries: int = 3, threads: Optional[int] = None,
                        cancel: Optional[_pc.Cancel] = None) -> np.ndarray:
    """`pendulum_chain.chain4_rollout_many` on the workers of a Dask cluster.

    The samples are cut into chunks, each sent as a task's arguments (not
    scattered, so that a task reruns elsewhere when its worker dies) and
    rolled there by ``pendulum_chain.chain4_rollout_many``; the result is
    every byte of one local call.

    Parameters
    ----------
    client : distributed.Client
        The cluster to run on.
    states, torques, T, masses, lengths, inertias, g, damping, dt, mode, out
        As for `pendulum_chain.chain4_rollout_many`: states (N, 8), torques
        (N, 4); the output is (N, 12) in state mode, (N, 4) in acceleration
        mode, written into ``out`` when given.
    chunks : int or sequence of int, optional
        A chunk count (at most N chunks of nearly equal size), or the chunk
        sizes in sample order, adding up to N (zeros allowed).  Default: two
        chunks per worker thread.
    retries : int, default 3
        How often a chunk whose task raised is run again (on any worker).
        A chunk whose worker died reruns without counting against it; after
        Dask's ``distributed.scheduler.allowed-failures`` deaths the batch
        fails with ``chain4_rollout_many:workerLost``.
    threads : int, optional
        Passed to each chunk's call on its worker.
    cancel : pendulum_chain.Cancel, optional
        A token: once set, the chunks not yet finished are cancelled and
        `pendulum_chain.Cancelled` is raised.

    Returns
    -------
    numpy.ndarray
        (N, 12) or (N, 4), float64: the bytes of one local call.

    Raises
    ------
    ClusterBitsError
        ``chain4_rollout_many:clusterBits``: before anything is sent, every
        worker is asked for its `BuildReport`; a worker whose report
        differs from this process's (another machine type, sine/cosine
        variant, C library or package version), or that cannot report, is
        refused, by address.  A worker joining later and differing fails its
        chunk with the same error.
    ClusterError
        ``chain4_rollout_many:noWorkers`` (a cluster without workers),
        ``chain4_rollout_many:workerLost`` (a chunk's workers died too often).
    TypeError
        ``chain4_rollout_many:client``: ``client`` is not a
        ``distributed.Client``.
    ValueError
        ``chain4_rollout_many:chunks``, ``chain4_rollout_many:retries``.
    KeyboardInterrupt, pendulum_chain.Cancelled
        Ctrl-C or ``cancel`` while waiting: the unfinished chunks are
        cancelled; a chunk already running on a worker finishes there
        (Dask never interrupts a running task).

    The inputs are checked here, before anything is sent, with the errors
    and warnings of one local call.
    """
    if not isinstance(client, distributed.Client):
        raise _pc.ChainTypeError(
            f"Input 1 (client) must be a distributed.Client; got a {type(client).__name__}.",
            f"{_MODULE}:client")
    if isinstance(retries, (bool, np.bool_)) or not isinstance(retries, (int, np.integer)) \
            or retries < 0:
        raise _pc.ChainValueError(
            f"Keyword retries must be a whole number of at least 0; got {retries!r}.",
            f"{_MODULE}:retries")
    params = (T, masses, lengths, inertias, g, damping, dt)
    # Local calls check everything, in one call's order, without a sub-step
    # (T = 0): the mode, the cancel token, the states and the torques with
    # valid other inputs; then the rest on no samples, which also issues
    # the batch's warnings and tells the output block; then out=, by the
    # same rules (its shape, type, layout, no memory shared with an input).
    four = np.zeros(4)
    _pc.chain4_rollout_many(states, torques, 0.0, four, four, four, 0.0, four, 1.0,
                            mode=mode, cancel=cancel)
    block = _pc.chain4_rollout_many(np.zeros((0, 8)), np.zeros((0, 4)), *params, mode=mode,
                                    threads=threads).shape[1]
    block_mode: _Mode = "acceleration" if block == 4 else "state"
    if out is not None:
        _pc.chain4_rollout_many(states, torques, 0.0, four, four, four, 0.0, four, 1.0,
                                mode=block_mode, out=out)
        result = out
    # The samples as the module reads them: 8 and 4 leading values each.
    x = np.ascontiguousarray(states, dtype=np.float64).reshape(-1)
    u = np.ascontiguousarray(torques, dtype=np.float64).reshape(-1)
    shape = np.shape(states)
    n = int(np.prod(shape[:-1])) if len(shape) >= 2 else 1
    if out is None:
        result = np.empty((n, block))
    edges = _chunk_edges(n, chunks, sum(_untyped(client).nthreads().values()))

    mine = build_report()
    _check_cluster(client, mine)
    if cancel is not None and cancel.is_set():
        raise _cancelled()
    batch = uuid.uuid4().hex
    futures = {}
    for k in range(len(edges) - 1):
        a, b = edges[k], edges[k + 1]
        future = client.submit(
            _rollout_chunk, mine, x[8 * a:8 * b].reshape(-1, 8), u[4 * a:4 * b].reshape(-1, 4),
            params, mode, threads, key=f"chain4_rollout_many-{batch}-{k}", retries=retries)
        futures[future] = (a, b)
    pending = set(futures)
    try:
        while pending:
            try:
                done, pending = _untyped(distributed).wait(pending, timeout=_POLL_SECONDS,
                                                 return_when="FIRST_COMPLETED")
            except TimeoutError:
                done = set()
            for future in done:
                a, b = futures[future]
                if future.status == "error":
                    raise _chunk_error(future.exception(), a, b)
                result[a:b] = future.result()
                future.release()
            if cancel is not None and cancel.is_set():
                raise _cancelled()
    except BaseException:
        if pending:
            _untyped(client).cancel(list(pending))
        raise
    return result


def _untyped(thing: Any) -> Any:
    """distributed's calls that carry no annotations, for mypy --strict."""
    return thing


def _cancelled() -> _pc.Cancelled:
    return _pc.Cancelled(
        "The call was cancelled through its cancel token before it finished; no result was "
        "returned.  Chunks already running on workers finish there.", f"{_MODULE}:interrupted")


def _chunk_error(error: BaseException, a: int, b: int) -> BaseException:
    if isinstance(error, _pc.ChainError):
        return error
    if isinstance(error, distributed.KilledWorker):
        return ClusterError(
            f"The workers running samples {a + 1} to {b} died too often ({error}); the "
            "batch failed.", f"{_MODULE}:workerLost")
    return error

