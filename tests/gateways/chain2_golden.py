#!/usr/bin/env python3
"""Golden bit patterns for the two-link gateway tests, computed apart from the
C++ code: the two-link model, the central differences and the Euler rollout
written out again in Python floats (IEEE doubles, every operation rounded
separately, no fused multiply-add).

Only points where the first absolute angle and the relative angle are both
exactly 0 are evaluated, so every sine is exactly 0 and every cosine exactly
1: no libm decides a bit.  The script refuses any other point.

Run: python3 tests/gateways/chain2_golden.py
"""
import struct

PI = 3.141592653589793  # the double nearest pi


def hexbits(x):
    return "0x%016xu" % struct.unpack("<Q", struct.pack("<d", x))[0]


def exact_sincos(angle):
    if angle != 0.0:
        raise ValueError("angle %r would need a libm sine" % angle)
    return 0.0, 1.0


def model_absolute(theta1, qd1, q2, qd2, tau1, tau2, l, m, I, g, d):
    l1, l2 = l
    m1, m2 = m
    I1, I2 = I
    d1, d2 = d
    s1, c1 = exact_sincos(theta1)
    s2, c2 = exact_sincos(q2)
    r1 = l1 * 0.5
    r2 = 0.5 * l2
    M11 = ((((r1 * r1) * m1 + (I2 + I1)) + (l1 * l1) * m2) + (r2 * r2) * m2) \
        + (((l1 + l1) * r2) * m2) * c2
    M22 = (r2 * r2) * m2 + I2
    M12 = ((l1 * r2) * m2) * c2 + M22
    det = M11 * M22 - M12 * M12
    p1 = ((g * l1) * m2) * s1
    p2 = ((r1 * g) * m1) * s1
    p3 = (c2 * ((g * r2) * m2)) * s1
    p4 = (((((qd1 + qd1) * qd2) * l1) * r2) * m2) * s2
    p5 = ((((qd2 * qd2) * l1) * r2) * m2) * s2
    p6 = (((g * r2) * m2) * c1) * s2
    p7 = s2 * ((r2 * ((qd1 * qd1) * l1)) * m2)
    n1 = ((((p1 + p2) + p3) - p4) - p5) + p6
    n2 = p6 + (p3 + p7)
    b1 = (tau1 - qd1 * d1) - n1
    b2 = (tau2 - qd2 * d2) - n2
    return (M22 * b1 - b2 * M12) / det, (b2 * M11 - M12 * b1) / det


def model(x, u, p):
    return model_absolute(PI + x[0], x[1], x[2], x[3], u[0], u[1], *p)


def linearize(state, torques, p):
    """Output 1 and the qd1, qd2, tau1, tau2 columns (the angle columns would
    need sines)."""
    qdd = model(state, torques, p)
    x, u = list(state), list(torques)
    columns = {}
    for name, vec, i in (("qd1", x, 1), ("qd2", x, 3), ("tau1", u, 0), ("tau2", u, 1)):
        vec[i] = 1e-05 + vec[i]
        plus = model(x, u, p)
        vec[i] = vec[i] - 2e-05
        minus = model(x, u, p)
        vec[i] = 1e-05 + vec[i]
        columns[name] = ((plus[0] - minus[0]) / 2e-05, (plus[1] - minus[1]) / 2e-05)
    return qdd, columns


def limited(torque, angle, rate, bound, rate_value, k, c):
    e = torque
    if -bound > angle:
        e = (k * (-bound - angle) + c * (-rate_value - rate)) + torque
    if angle > bound:
        e = e + (k * (bound - angle) + c * (rate_value - rate))
    return e


def rollout(state, torques, nsteps, dt, p, L=None, K=None):
    th, qd1, q2, qd2 = PI + state[0], state[1], state[2], state[3]
    qdd = (float("nan"), float("nan"))
    for _ in range(nsteps):
        t1, t2 = torques
        if L is not None:
            t1 = limited(torques[0], th, qd1, L[0], L[1], K[0], K[1])
            t2 = limited(torques[1], q2, qd2, L[2], L[3], K[2], K[3])
        qdd = model_absolute(th, qd1, q2, qd2, t1, t2, *p)
        th, qd1, q2, qd2 = dt * qd1 + th, dt * qdd[0] + qd1, dt * qd2 + q2, dt * qdd[1] + qd2
    return (th - PI, qd1, q2, qd2), qdd


# Parameters: lengths, masses, inertias, g, damping (the model's order).
P = ((0.7, 1.3), (2.1, 0.9), (0.05, 0.03), 9.81, (0.2, 0.15))

print("linearize at (-pi, 1.5, 0, -0.8), torques (0.4, -0.25):")
qdd, cols = linearize((-PI, 1.5, 0.0, -0.8), (0.4, -0.25), P)
print("  qdd ", *map(hexbits, qdd))
for name in ("qd1", "qd2", "tau1", "tau2"):
    print("  d/d%-4s" % name, *map(hexbits, cols[name]))

# From rest in the hanging pose the first sub-step leaves both angles at 0,
# so two sub-steps stay sine-free.
L = (-0.5, 0.2, -0.25, -0.1)
K = (3.0, 0.7, 2.0, 0.4)
for label, nsteps, dt, limits in (
        ("acceleration mode T = 1, dt = 0.5", 2, 0.5, False),
        ("state mode T = 0.2, dt = 0.1", 2, 0.1, False),
        ("state mode T = -0.2, dt = -0.1 (backwards)", 2, -0.1, False),
        ("state mode T = 0.2, dt = 0.1, negative bounds", 2, 0.1, True)):
    final, qdd = rollout((-PI, 0.0, 0.0, 0.0), (0.7, -0.3), nsteps, dt, P,
                         L if limits else None, K if limits else None)
    print("rollout from (-pi, 0, 0, 0), torques (0.7, -0.3), %s:" % label)
    print("  state", *map(hexbits, final))
    print("  qdd  ", *map(hexbits, qdd))
