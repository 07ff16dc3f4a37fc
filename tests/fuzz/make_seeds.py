#!/usr/bin/env python3
"""Writes the committed seed corpus of the fuzz targets (tests/fuzz/corpus/<module>/):
a few valid calls and typical refusals per module, in the byte layout that
fuzz_module.cpp reads.  Run from anywhere; it rewrites the corpus folders."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

DIMS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 16]
HUGE = 2**31 - 1
HUGER = [2**31, 2**32 + 1, 2**40]
SPECIALS = [0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 10.0, 9.81,
            math.nan, math.inf, -math.inf, 2.2250738585072014e-308, -2.2250738585072014e-308,
            5e-324, 1.7976931348623157e308, -1.7976931348623157e308,
            1e-300, 1e300, 1e-5, 0.001, 0.01, 1.0005, 0.999, 1.001,
            2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 3e9, -3e9,
            0.49999999999999994, 2.5]
CLASS = {"double": 0, "single": 8, "int8": 9, "char": 10, "logical": 11,
         "complex": 12, "sparse": 13, "uint8": 14, "int32": 14 | 0x20,
         "cell": 15, "struct": 15 | 0x20}


def dim(n):
    if n == HUGE:
        return bytes([14])
    if n in HUGER:
        return bytes([15, HUGER.index(n)])
    if n in DIMS:
        return bytes([DIMS.index(n)])
    if n <= 255:
        return bytes([12, n])
    assert n % 8 == 0 and n // 8 <= 255, n
    return bytes([13, n // 8])


def value(v):
    for i, s in enumerate(SPECIALS):
        if struct.pack("<d", s) == struct.pack("<d", v) or (math.isnan(v) and math.isnan(s)):
            return bytes([i])
    q = v * 4
    if q == int(q) and 32 <= int(q) + 143 <= 254:
        return bytes([int(q) + 143])
    return bytes([255]) + struct.pack("<d", v)


def arr(rows, cols, values=(), cls="double", fill=None, more=()):
    """An input: rows x cols (x more...) of class cls, values column-major (or
    one fill value)."""
    dims = [rows, cols] + list(more)
    assert len(dims) <= 5
    kind = CLASS[cls] | (0x10 if fill is not None else 0) | ((len(dims) - 2) << 6)
    out = bytes([kind]) + b"".join(dim(n) for n in dims)
    count = 0 if any(n == HUGE or n in HUGER for n in dims) else math.prod(dims)
    if count == 0:
        return out
    if fill is not None:
        return out + value(fill)
    values = list(values) or [0.0] * count
    assert len(values) == count, (rows, cols, len(values))
    return out + b"".join(value(v) for v in values)


def col(*values):
    return arr(len(values), 1, values)


def scalar(v):
    return arr(1, 1, [v])


def call(nrhs, nlhs, inputs, module_inputs, module_outputs, host=0):
    """host: 0x08 | k makes the host's allocation after the first k fail,
    0x10 leaves an interrupt pending."""
    assert nrhs <= module_inputs + 3 and nlhs <= module_outputs + 2
    return bytes([nrhs, nlhs, host]) + b"".join(inputs[:nrhs])


def seeds():
    c4 = [col(4, 3, 2, 1), col(2, 2, 2, 2), col(1, 2, 3, 4), scalar(10), col(1, 2, 3, 4)]
    state4 = col(0.25, 1, 0.25, 2, -0.5, 3, -0.25, 4)
    terms = [state4] + c4
    yield "chain4_dynamics_terms", "valid_two_outputs", call(6, 2, terms, 6, 2)
    yield "chain4_dynamics_terms", "valid_no_output", call(6, 0, terms, 6, 2)
    yield "chain4_dynamics_terms", "too_few_inputs", call(5, 1, terms, 6, 2)
    yield "chain4_dynamics_terms", "short_state", call(6, 1, [col(1, 2, 3)] + c4, 6, 2)
    yield "chain4_dynamics_terms", "single_masses", call(
        6, 2, [state4, arr(4, 1, [4, 3, 2, 1], "single")] + c4[1:], 6, 2)
    yield "chain4_dynamics_terms", "nd_state_allocation_fails", call(
        6, 2, [arr(1, 1, fill=0.5, more=[8])] + c4, 6, 2, host=0x08 | 1)
    yield "chain4_dynamics_terms", "nan_state_extra_input", call(
        7, 1, [arr(8, 1, fill=math.nan)] + c4 + [arr(1, 3, cls="char")], 6, 2)

    many = lambda states, torques, T, dt: [states, torques, scalar(T), col(4, 3, 2, 1),
                                          col(2, 2, 2, 2), col(1, 2, 3, 4), scalar(10),
                                          col(1, 2, 3, 4), scalar(dt)]
    yield "chain4_rollout_many", "valid_three_samples", call(
        9, 1, many(arr(8, 3, fill=0.25), arr(4, 3, fill=0.5), 0.01, 0.001), 9, 1)
    yield "chain4_rollout_many", "valid_nine_samples", call(
        9, 1, many(arr(8, 9, [0.25 * (k % 7) - 0.5 for k in range(72)]),
                   arr(4, 9, [0.5 * (k % 5) - 1 for k in range(36)]), 0.02, 0.001), 9, 1)
    yield "chain4_rollout_many", "acceleration_mode", call(
        9, 0, many(arr(8, 2, fill=0.5), arr(4, 2, fill=-1), 1.0005, 0.01), 9, 1)
    yield "chain4_rollout_many", "no_samples", call(
        9, 1, many(arr(8, 0), arr(0, 0), 0.5, 0.1), 9, 1)
    yield "chain4_rollout_many", "huge_empty_states", call(
        9, 1, many(arr(0, HUGE), arr(4, 1), 1, 0.1), 9, 1)
    yield "chain4_rollout_many", "too_few_torques", call(
        9, 1, many(arr(8, 4, fill=0), arr(4, 3, fill=0), 0.01, 0.001), 9, 1)
    yield "chain4_rollout_many", "interrupt_pending", call(
        9, 1, many(arr(8, 2, fill=0.25), arr(4, 2, fill=0.5), 0.5, 0.001), 9, 1, host=0x10)
    yield "chain4_rollout_many", "two_outputs", call(
        9, 2, many(arr(8, 1, fill=0), arr(4, 1, fill=0), 0.01, 0.001), 9, 1)
    yield "chain4_rollout_many", "sparse_states", call(
        9, 1, many(arr(8, 2, cls="sparse"), arr(4, 2), 0.01, 0.001), 9, 1)

    c2 = [col(1, 1), col(1, 1), col(0.1, 0.1), scalar(9.81), col(0.1, 0.1)]
    state2 = col(0.25, 0.5, -0.25, 0.5)
    yield "chain2_linearize", "valid_three_outputs", call(7, 3, [state2, col(1, 2)] + c2, 7, 3)
    yield "chain2_linearize", "valid_one_output", call(7, 1, [state2, col(0, 0)] + c2, 7, 3)
    yield "chain2_linearize", "too_many_outputs", call(7, 4, [state2, col(1, 2)] + c2, 7, 3)
    yield "chain2_linearize", "complex_torques", call(7, 2, [state2, arr(2, 1, cls="complex")] + c2, 7, 3)
    yield "chain2_linearize", "empty_g", call(
        7, 3, [state2, col(1, 2), col(1, 1), col(1, 1), col(0.1, 0.1), arr(1, 0), col(0.1, 0.1)], 7, 3)

    roll = lambda T, dt, limits, gains: [state2, col(1, 2), scalar(T), col(1, 1), col(1, 1),
                                         col(0.1, 0.1), scalar(9.81), col(0.1, 0.1), scalar(dt),
                                         limits, gains]
    on = (col(0.25, 0.25, 0.5, -0.25), arr(1, 4, [30, 0.75, 20, 0.5]))
    yield "chain2_rollout", "valid_limits_on", call(11, 1, roll(0.25, 0.01, *on), 11, 1)
    yield "chain2_rollout", "valid_limits_off", call(11, 0, roll(0.25, 0.01, arr(0, 0), arr(0, 0)), 11, 1)
    yield "chain2_rollout", "acceleration_mode", call(11, 1, roll(1, 0.1, *on), 11, 1)
    yield "chain2_rollout", "limits_on_too_short", call(
        11, 1, roll(0.25, 0.01, arr(1, 2, [1, 2]), arr(4, 1, fill=1)), 11, 1)
    yield "chain2_rollout", "nan_T_char_dt", call(
        11, 1, roll(math.nan, 0.01, *on)[:8] + [arr(1, 1, cls="char")] + list(on), 11, 1)
    yield "chain2_rollout", "interrupt_pending", call(11, 1, roll(0.25, 0.001, *on), 11, 1, host=0x10)
    yield "chain2_rollout", "ten_inputs", call(10, 1, roll(0.25, 0.01, *on), 11, 1)

    attr = lambda F, K: [col(0, 1), col(0, 0), col(1, -0.5), col(0, 0), scalar(25), scalar(6.25),
                         F, col(50, 0), scalar(1), scalar(0.01), scalar(K)]
    yield "attractor_rollout", "valid_three_outputs", call(11, 3, attr(arr(2, 5, fill=1.5), 6), 11, 3)
    yield "attractor_rollout", "valid_one_output", call(11, 1, attr(arr(2, 3, fill=-2), 4), 11, 3)
    yield "attractor_rollout", "k_below_one", call(11, 2, attr(arr(2, 5, fill=1.5), -5), 11, 3)
    yield "attractor_rollout", "k_below_32_bit_range", call(11, 1, attr(arr(2, 5, fill=1.5), -3e9), 11, 3)
    yield "attractor_rollout", "no_dimensions_huge_forcing", call(11, 3, attr(arr(0, HUGE), 3), 11, 3)
    yield "attractor_rollout", "outputs_too_large", call(11, 1, attr(arr(HUGE, 0), 2), 11, 3)
    yield "attractor_rollout", "empty_forcing_2_40", call(11, 2, attr(arr(0, 2**40), 3), 11, 3)
    yield "attractor_rollout", "second_allocation_fails", call(
        11, 3, attr(arr(2, 5, fill=1.5), 6), 11, 3, host=0x08 | 1)
    yield "attractor_rollout", "int8_forcing", call(11, 1, attr(arr(2, 5, cls="int8"), 3), 11, 3)


def main():
    for module, name, data in seeds():
        folder = os.path.join(HERE, "corpus", module)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
