#!/usr/bin/env python3
"""Golden bits for test_attractor_rollout.cpp, from a transcription of the
attractor recurrence in Python floats (IEEE doubles, no fused operations).
Prints the positions and velocities column-major as hex bit patterns, then
checks that each reassociation listed changes some of them, so the fixture
pins the evaluation order."""
import struct

nan = float('nan')
y0 = [0.3, -1.7, 2.25]; yd0 = [0.1, 0.45, -0.6]
g = [1.1, 0.7, -0.35]; gd = [2.3, -1.7, 0.61]
alpha = 25.3; beta = 6.1; tau = 1.1; dt = 0.021; w = [1.7, -0.9, 2.3]
D, NF, K = 3, 4, 6
F = [[3.1, -2.2, 0.9, nan], [0.4, 5.5, -1.3, nan], [-2.8, 0.6, 4.4, nan]]  # F[j][m]


def rollout(variant):
    Y = [[0.0] * K for _ in range(D)]
    V = [[0.0] * K for _ in range(D)]
    for j in range(D):
        Y[j][0], V[j][0] = y0[j], yd0[j]
    for n in range(2, K + 1):          # output column, 1-based
        for j in range(D):
            x, v, r = Y[j][n - 2], V[j][n - 2], float(K - n + 1)
            fi = F[j][n - 2] if n - 1 < NF else 0.0
            if variant == 'regrouped goal':
                gi = g[j] - dt * tau * gd[j] * r
            else:
                gi = g[j] - (dt * (tau * gd[j])) * r
            if variant == 'distributed alpha':
                a = (gi - x) * beta * alpha + (tau * gd[j] - v) / tau * alpha + fi * w[j]
            elif variant == 'damper divided first':
                a = ((gi - x) * beta + (gd[j] - v / tau)) * alpha + fi * w[j]
            else:
                a = ((gi - x) * beta + (tau * gd[j] - v) / tau) * alpha + fi * w[j]
            if variant == 'tau squared first':
                vn = (a * (tau * tau)) * dt + v
            else:
                vn = ((a * tau) * tau) * dt + v
            Y[j][n - 1], V[j][n - 1] = vn * dt + x, vn
    return Y, V


def hexbits(x):
    return '0x%016x' % struct.unpack('<Q', struct.pack('<d', x))[0]


Y, V = rollout('as written')
for name, M in (('positions', Y), ('velocities', V)):
    print(name + ':', ', '.join(hexbits(M[j][n]) for n in range(K) for j in range(D)))
for variant in ('regrouped goal', 'distributed alpha', 'damper divided first',
                'tau squared first'):
    Y2, V2 = rollout(variant)
    changed = sum(Y2[j][n] != Y[j][n] or V2[j][n] != V[j][n]
                  for j in range(D) for n in range(K))
    assert changed > 0, variant
    print('%s: changes %d of %d time points' % (variant, changed, D * K))
