"""The exceptions and warnings of pendulum_chain, by identifier."""

from __future__ import annotations

import warnings


class ChainError(Exception):
    """A call refused or stopped; ``identifier`` is ``"<module>:<mnemonic>"``.

    The identifier and message are the MEX module's.  Shapes in messages
    are MATLAB's: a NumPy array of shape ``(d0, ..., dk)`` is the
    ``dk x ... x d0`` array of the same memory (states ``(N, 8)`` are
    ``8 x N``).
    """

    identifier: str

    def __init__(self, message: str, identifier: str = "") -> None:
        super().__init__(message)
        self.identifier = identifier

    @property
    def mnemonic(self) -> str:
        """The part of the identifier after the colon."""
        return self.identifier.rpartition(":")[2]


class ChainValueError(ChainError, ValueError):
    """An input of the right type with a value or size the call refuses."""


class ChainTypeError(ChainError, TypeError):
    """An input that is not real, full double numbers (or an out= of the wrong type)."""


class ChainMemoryError(ChainError, MemoryError):
    """A call whose working set does not fit in memory, or an output not made."""


class Cancelled(ChainError):
    """The call's cancel token was set before it finished."""


class ChainWarning(UserWarning):
    """A warning of a call; ``identifier`` is ``"<module>:<mnemonic>"``."""

    identifier: str

    def __init__(self, message: str, identifier: str = "") -> None:
        super().__init__(message)
        self.identifier = identifier


class StateRowsWarning(ChainWarning):
    """States whose last extent is not 8: read 8 values per sample in memory order."""


class TorqueRowsWarning(ChainWarning):
    """Torques whose last extent is not 4: read 4 values per sample in memory order."""


class NoSubstepsWarning(ChainWarning):
    """T and dt give no sub-step."""


class DimensionMismatchWarning(ChainWarning):
    """An attractor input per dimension holds other than D values."""


_TYPE_ERRORS = frozenset({"notDouble", "complex", "sparse", "outType", "cancelToken"})
_WARNINGS: dict[str, type[ChainWarning]] = {
    "stateRows": StateRowsWarning,
    "torqueRows": TorqueRowsWarning,
    "noSubsteps": NoSubstepsWarning,
    "dimensionMismatch": DimensionMismatchWarning,
}


_SHAPES_NOTE = (
    "Shapes above are MATLAB's, of the same memory: a NumPy array of shape (d0, ..., dk) "
    "is dk x ... x d0, so states (N, 8) are 8 x N and torques (N, 4) are 4 x N."
)


def _error(identifier: str, message: str) -> ChainError:
    mnemonic = identifier.rpartition(":")[2]
    cls: type[ChainError]
    if mnemonic == "interrupted":
        cls = Cancelled
    elif mnemonic in _TYPE_ERRORS:
        cls = ChainTypeError
    elif mnemonic == "outOfMemory" or (mnemonic == "tooLarge" and not message.startswith("Input ")):
        cls = ChainMemoryError
    else:
        cls = ChainValueError
    error = cls(message, identifier)
    if " array" in message and hasattr(error, "add_note"):
        error.add_note(_SHAPES_NOTE)
    return error


def _warn(identifier: str, message: str) -> None:
    cls = _WARNINGS.get(identifier.rpartition(":")[2], ChainWarning)
    # The caller of the pendulum_chain function is the frame above this.
    warnings.warn(cls(message, identifier), stacklevel=2)
