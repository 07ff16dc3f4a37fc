#!/usr/bin/env python3
"""Writes the committed seed corpus of the fuzz targets (tests/fuzz/corpus/<module>/):
each module's valid call from its description (tests/harness/module_table.h),
and a few more valid calls and typical refusals per module, in the byte layout
that fuzz_module.cpp reads.

    make_seeds.py DESCRIBE_MODULES           rewrites the corpus folders
    make_seeds.py DESCRIBE_MODULES --check   says whether they are up to date

DESCRIBE_MODULES is the build's describe_modules program (build/tests/)."""
import math
import os
import struct
import subprocess
import sys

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


def read_table(program):
    """{module: (inputs, outputs, valid call as [(rows, cols, values)])}, in order."""
    table = {}
    for line in subprocess.run([program], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        words = line.split()
        if words[0] == "module":
            current = words[1]
            table[current] = (int(words[2]), int(words[3]), [])
        elif words[0] == "input":
            table[current][2].append((int(words[1]), int(words[2]),
                                      [float(w) for w in words[3:]]))
    return table


TABLE = {}


def seed(module, name, nrhs, nlhs, inputs, host=0):
    """A call of nrhs of the inputs asking for nlhs outputs.  host: 0x08 | k
    makes the host's allocation after the first k fail, 0x10 leaves an
    interrupt pending."""
    module_inputs, module_outputs, _ = TABLE[module]
    assert nrhs <= module_inputs + 3 and nlhs <= module_outputs + 2, (module, name)
    return module, name, bytes([nrhs, nlhs, host]) + b"".join(inputs[:nrhs])


def described_seeds():
    """Each module's valid call from its description, every output asked for."""
    for module, (inputs, outputs, valid) in TABLE.items():
        yield seed(module, "described_valid_call", inputs, outputs,
                   [arr(rows, cols, values) for rows, cols, values in valid])


def seeds():
    c4 = [col(4, 3, 2, 1), col(2, 2, 2, 2), col(1, 2, 3, 4), scalar(10), col(1, 2, 3, 4)]
    state4 = col(0.25, 1, 0.25, 2, -0.5, 3, -0.25, 4)
    terms = [state4] + c4
    yield seed("chain4_dynamics_terms", "valid_two_outputs", 6, 2, terms)
    yield seed("chain4_dynamics_terms", "valid_no_output", 6, 0, terms)
    yield seed("chain4_dynamics_terms", "too_few_inputs", 5, 1, terms)
    yield seed("chain4_dynamics_terms", "short_state", 6, 1, [col(1, 2, 3)] + c4)
    yield seed("chain4_dynamics_terms", "single_masses",
        6, 2, [state4, arr(4, 1, [4, 3, 2, 1], "single")] + c4[1:])
    yield seed("chain4_dynamics_terms", "nd_state_allocation_fails",
        6, 2, [arr(1, 1, fill=0.5, more=[8])] + c4, host=0x08 | 1)
    yield seed("chain4_dynamics_terms", "nan_state_extra_input",
        7, 1, [arr(8, 1, fill=math.nan)] + c4 + [arr(1, 3, cls="char")])
    yield seed("chain4_dynamics_terms", "nan_state", 6, 2, [arr(8, 1, fill=math.nan)] + c4)

    many = lambda states, torques, T, dt: [states, torques, scalar(T), col(4, 3, 2, 1),
                                          col(2, 2, 2, 2), col(1, 2, 3, 4), scalar(10),
                                          col(1, 2, 3, 4), scalar(dt)]
    yield seed("chain4_rollout_many", "valid_three_samples",
        9, 1, many(arr(8, 3, fill=0.25), arr(4, 3, fill=0.5), 0.01, 0.001))
    yield seed("chain4_rollout_many", "valid_nine_samples",
        9, 1, many(arr(8, 9, [0.25 * (k % 7) - 0.5 for k in range(72)]),
                   arr(4, 9, [0.5 * (k % 5) - 1 for k in range(36)]), 0.02, 0.001))
    yield seed("chain4_rollout_many", "acceleration_mode",
        9, 0, many(arr(8, 2, fill=0.5), arr(4, 2, fill=-1), 1.0005, 0.01))
    yield seed("chain4_rollout_many", "no_samples",
        9, 1, many(arr(8, 0), arr(0, 0), 0.5, 0.1))
    yield seed("chain4_rollout_many", "huge_empty_states",
        9, 1, many(arr(0, HUGE), arr(4, 1), 1, 0.1))
    yield seed("chain4_rollout_many", "too_few_torques",
        9, 1, many(arr(8, 4, fill=0), arr(4, 3, fill=0), 0.01, 0.001))
    yield seed("chain4_rollout_many", "interrupt_pending",
        9, 1, many(arr(8, 2, fill=0.25), arr(4, 2, fill=0.5), 0.5, 0.001), host=0x10)
    yield seed("chain4_rollout_many", "two_outputs",
        9, 2, many(arr(8, 1, fill=0), arr(4, 1, fill=0), 0.01, 0.001))
    yield seed("chain4_rollout_many", "no_substeps_dt_zero",
        9, 1, many(arr(8, 2, fill=0.25), arr(2, 4, fill=0.5), 0.5, 0))
    yield seed("chain4_rollout_many", "extra_input",
        10, 1, many(arr(8, 1, fill=0), arr(4, 1, fill=0), 0.01, 0.001) + [scalar(8)])
    yield seed("chain4_rollout_many", "sparse_states",
        9, 1, many(arr(8, 2, cls="sparse"), arr(4, 2), 0.01, 0.001))

    threads = lambda states, torques, T, dt, *w: many(states, torques, T, dt) + list(w)
    yield seed("chain4_rollout_threads", "seventeen_samples_three_threads",
        10, 2, threads(arr(8, 17, [0.25 * (k % 7) - 0.5 for k in range(136)]),
                       arr(4, 17, fill=0.5), 0.02, 0.001, scalar(3)))
    yield seed("chain4_rollout_threads", "threads_left_out",
        9, 1, many(arr(8, 9, fill=0.25), arr(4, 9, fill=0.5), 0.01, 0.001))
    yield seed("chain4_rollout_threads", "threads_empty",
        10, 1, threads(arr(8, 9, fill=0.25), arr(4, 9, fill=0.5), 0.01, 0.001, arr(0, 0)))
    yield seed("chain4_rollout_threads", "threads_fraction",
        10, 1, threads(arr(8, 2, fill=0.25), arr(4, 2, fill=0.5), 0.01, 0.001, scalar(2.5)))
    yield seed("chain4_rollout_threads", "interrupt_pending",
        10, 1, threads(arr(8, 40, fill=0.25), arr(4, 40, fill=0.5), 0.5, 0.001, scalar(4)),
        host=0x10)
    yield seed("chain4_rollout_threads", "no_samples",
        10, 1, threads(arr(8, 0), arr(0, 0), 0.5, 0.1, scalar(4)))

    seq = lambda states, torques, T, dt, *w: many(states, torques, T, dt) + list(w)
    yield seed("chain4_rollout_sequence", "nine_samples_four_intervals_two_threads",
        10, 2, seq(arr(8, 9, [0.25 * (k % 7) - 0.5 for k in range(72)]),
                   arr(4, 4, [0.5 * (k % 5) - 1 for k in range(144)], more=[9]), 0.02, 0.001,
                   scalar(2)))
    yield seed("chain4_rollout_sequence", "one_sample_matrix_torques",
        9, 1, many(arr(8, 1, fill=0.25), arr(4, 3, fill=0.5), 0.01, 0.001))
    yield seed("chain4_rollout_sequence", "no_intervals",
        9, 1, many(arr(8, 2, fill=0.25), arr(4, 0, more=[2]), 0.01, 0.001))
    yield seed("chain4_rollout_sequence", "no_samples",
        9, 1, many(arr(8, 0), arr(4, 3, more=[0]), 0.01, 0.001))
    yield seed("chain4_rollout_sequence", "torques_of_other_samples",
        9, 1, many(arr(8, 3, fill=0.25), arr(4, 2, fill=0.5, more=[2]), 0.01, 0.001))
    yield seed("chain4_rollout_sequence", "no_substeps",
        10, 2, seq(arr(8, 2, fill=0.25), arr(4, 2, fill=0.5, more=[2]), 0.5, 0, arr(0, 0)))
    yield seed("chain4_rollout_sequence", "interrupt_pending",
        10, 1, seq(arr(8, 16, fill=0.25), arr(4, 3, fill=0.5, more=[16]), 0.5, 0.001,
                   scalar(4)), host=0x10)
    yield seed("chain4_rollout_sequence", "huge_empty_torques",
        9, 1, many(arr(8, 1, fill=0.25), arr(4, 0, more=[HUGE]), 0.01, 0.001))

    lin = lambda states, torques, *w: [states, torques] + c4 + list(w)
    yield seed("chain4_linearize", "seventeen_samples_three_outputs",
        7, 3, lin(arr(8, 17, [0.25 * (k % 7) - 0.5 for k in range(136)]),
                  arr(4, 17, fill=0.5)))
    yield seed("chain4_linearize", "threads_fraction",
        8, 1, lin(arr(8, 2, fill=0.25), arr(4, 2, fill=0.5), scalar(2.5)))
    yield seed("chain4_linearize", "no_samples", 7, 3, lin(arr(8, 0), arr(4, 0)))
    yield seed("chain4_linearize", "short_torques", 7, 1, lin(arr(8, 3, fill=0), arr(4, 2)))
    yield seed("chain4_linearize", "nan_states_two_outputs",
        8, 2, lin(arr(8, 5, fill=math.nan), arr(4, 5, fill=1), scalar(2)))
    yield seed("chain4_linearize", "interrupt_pending",
        7, 3, lin(arr(8, 40, fill=0.25), arr(4, 40, fill=0.5)), host=0x10)

    c2 = [col(1, 1), col(1, 1), col(0.1, 0.1), scalar(9.81), col(0.1, 0.1)]
    state2 = col(0.25, 0.5, -0.25, 0.5)
    yield seed("chain2_linearize", "valid_three_outputs", 7, 3, [state2, col(1, 2)] + c2)
    yield seed("chain2_linearize", "valid_one_output", 7, 1, [state2, col(0, 0)] + c2)
    yield seed("chain2_linearize", "too_many_outputs", 7, 4, [state2, col(1, 2)] + c2)
    yield seed("chain2_linearize", "complex_torques", 7, 2, [state2, arr(2, 1, cls="complex")] + c2)
    yield seed("chain2_linearize", "empty_g",
        7, 3, [state2, col(1, 2), col(1, 1), col(1, 1), col(0.1, 0.1), arr(1, 0), col(0.1, 0.1)])

    roll = lambda T, dt, limits, gains: [state2, col(1, 2), scalar(T), col(1, 1), col(1, 1),
                                         col(0.1, 0.1), scalar(9.81), col(0.1, 0.1), scalar(dt),
                                         limits, gains]
    on = (col(0.25, 0.25, 0.5, -0.25), arr(1, 4, [30, 0.75, 20, 0.5]))
    yield seed("chain2_rollout", "valid_limits_on", 11, 1, roll(0.25, 0.01, *on))
    yield seed("chain2_rollout", "valid_limits_off", 11, 0, roll(0.25, 0.01, arr(0, 0), arr(0, 0)))
    yield seed("chain2_rollout", "acceleration_mode", 11, 1, roll(1, 0.1, *on))
    yield seed("chain2_rollout", "limits_on_too_short",
        11, 1, roll(0.25, 0.01, arr(1, 2, [1, 2]), arr(4, 1, fill=1)))
    yield seed("chain2_rollout", "nan_T_char_dt",
        11, 1, roll(math.nan, 0.01, *on)[:8] + [arr(1, 1, cls="char")] + list(on))
    yield seed("chain2_rollout", "interrupt_pending", 11, 1, roll(0.25, 0.001, *on), host=0x10)
    yield seed("chain2_rollout", "ten_inputs", 10, 1, roll(0.25, 0.01, *on))
    yield seed("chain2_rollout", "no_substeps_backwards", 11, 1, roll(0.25, -0.01, *on))
    yield seed("chain2_rollout", "huge_empty_limits",
        11, 1, roll(0.25, 0.01, arr(2**31, 0), arr(4, 1, fill=1)))

    attr = lambda F, K: [col(0, 1), col(0, 0), col(1, -0.5), col(0, 0), scalar(25), scalar(6.25),
                         F, col(50, 0), scalar(1), scalar(0.01), scalar(K)]
    yield seed("attractor_rollout", "valid_three_outputs", 11, 3, attr(arr(2, 5, fill=1.5), 6))
    yield seed("attractor_rollout", "valid_one_output", 11, 1, attr(arr(2, 3, fill=-2), 4))
    yield seed("attractor_rollout", "k_below_one", 11, 2, attr(arr(2, 5, fill=1.5), -5))
    yield seed("attractor_rollout", "k_below_32_bit_range", 11, 1, attr(arr(2, 5, fill=1.5), -3e9))
    yield seed("attractor_rollout", "no_dimensions_huge_forcing", 11, 3, attr(arr(0, HUGE), 3))
    yield seed("attractor_rollout", "outputs_too_large", 11, 1, attr(arr(HUGE, 0), 2))
    yield seed("attractor_rollout", "empty_forcing_2_40", 11, 2, attr(arr(0, 2**40), 3))
    yield seed("attractor_rollout", "second_allocation_fails",
        11, 3, attr(arr(2, 5, fill=1.5), 6), host=0x08 | 1)
    yield seed("attractor_rollout", "three_starts_two_rows",
        11, 3, [col(0, 1, 2)] + attr(arr(2, 5, fill=1.5), 6)[1:])
    yield seed("attractor_rollout", "int8_forcing", 11, 1, attr(arr(2, 5, cls="int8"), 3))
def main():
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["--check"]):
        sys.exit(__doc__)
    TABLE.update(read_table(sys.argv[1]))
    written = {}
    for module, name, data in list(described_seeds()) + list(seeds()):
        assert module in TABLE, module + " has no description"
        written.setdefault(module, {})[name] = data
    if len(sys.argv) == 3:
        stale = []
        for module in TABLE:
            folder = os.path.join(HERE, "corpus", module)
            present = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
            if present != sorted(written[module]):
                stale.append(module)
                continue
            for name, data in written[module].items():
                with open(os.path.join(folder, name), "rb") as f:
                    if f.read() != data:
                        stale.append(module)
                        break
        if stale:
            sys.exit("the seed corpus of " + ", ".join(stale) +
                     " is not what make_seeds.py writes: run it and commit the corpus")
        print("the seed corpus of every described module is up to date")
        return
    for module, files in written.items():
        folder = os.path.join(HERE, "corpus", module)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
