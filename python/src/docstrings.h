// The functions' documentation, NumPy style: units, shapes and how each
// shape maps to the MATLAB module's.
#pragma once

namespace docs {

// nanobind takes this text as the class docstring of Cancel. A stopped call raises but leaves the
// flag as it is, so one token can stop several calls, and it stops later ones too until clear is
// called. The raw string keeps its line breaks, and constexpr arrays have internal linkage, so the
// header may be included in several source files.
constexpr const char kCancel[] = R"(A token that stops the calls it is given.

Pass it as ``cancel=`` to a call; another thread calls :meth:`set` and
the call stops within about a millisecond, raising
:class:`pendulum_chain.Cancelled`.  A token stays set until
:meth:`clear`; a call given a set token stops at once.)";

// set stores true in the shared flag and returns at once. It does not wait for the calls to end,
// so a caller that needs them finished still has to join its own threads.
constexpr const char kCancelSet[] = "Asks every call given this token to stop.";
// The flag is one stored value and not a count of requests: after three calls of set, a single
// clear leaves the token unset.
constexpr const char kCancelClear[] = "Clears the token, for calls to come.";
// The answer tells whether a stop was asked for, not whether a call has noticed it or ended.
constexpr const char kCancelIsSet[] = "Whether the token is set.";

// Angles sit at the even places of state and rates at the odd ones, so q3 is state[4] and qd3 is
// state[5]. Damping is already part of h and must not be subtracted a second time: with tau equal
// to h the acceleration is zero.
constexpr const char kChain4DynamicsTerms[] =
    R"(Mass matrix and bias vector of a four-link chain in one state.

``tau = M @ qdd + h``; so ``numpy.linalg.solve(M, tau - h)`` is the
chain's acceleration under torques ``tau``.

Parameters
----------
state : array_like, 8 values
    q1, qd1, q2, qd2, q3, qd3, q4, qd4 (rad, rad/s); the first 8 values
    in C order are read, further ones ignored.
masses, lengths, inertias : array_like, 4 values each
    Link masses (kg), lengths (m), inertias about each link's centre of
    mass (kg m^2).
g : float
    Gravity (m/s^2).
damping : array_like, 4 values
    Viscous joint damping (N m s/rad).

Returns
-------
M : ndarray, shape (4, 4)
    Mass matrix (kg m^2), exactly symmetric; ``M[i, j]`` is MATLAB's
    ``M(i+1, j+1)``.
h : ndarray, shape (4,)
    Coriolis, centrifugal, gravity and damping torques (N m); MATLAB's
    4 x 1 ``h``.

Raises
------
ChainTypeError, ChainValueError
    A bad input (identifiers ``chain4_dynamics_terms:<mnemonic>``).)";

constexpr const char kChain4RolloutMany[] =
    R"(Rolls N four-link chains forward under constant torques.

Each sample is rolled by ``nsteps = round(T / dt)`` explicit Euler
sub-steps of length ``dt``: ``qdd = M(q) \ (tau - h(q, qd))`` at the start
of the sub-step, then ``q += dt * qd`` (old rates), ``qd += dt * qdd``.

Parameters
----------
states : array_like, shape (N, 8)
    One row per sample: q1, qd1, q2, qd2, q3, qd3, q4, qd4 (rad, rad/s).
    The MEX module's 8 x N states are the same memory: N is the product
    of all extents but the last (a 1-D array of 8 values is one sample).
    A C-ordered float64 array is read in place; anything else is
    converted once (Fortran order, other dtypes, lists).
torques : array_like, shape (N, 4)
    One row of joint torques (N m) per sample, constant for the call.
T : float
    Time (s) to roll.  Also picks the output unless ``mode`` is given:
    0.999 < T < 1.001 gives accelerations (the MEX module's rule).
masses, lengths, inertias : array_like, 4 values each
    kg, m, kg m^2 (about each link's centre of mass).
g : float
    Gravity (m/s^2).
damping : array_like, 4 values
    Viscous joint damping (N m s/rad).
dt : float
    Sub-step (s).
mode : {'state', 'acceleration'}, optional
    The output, whatever T is.  None (default): the rule on T above.
out : ndarray, shape (N, 12) or (N, 4), optional
    A writeable C-contiguous float64 array to write the result into (and
    return); it must share no memory with an input.  After an interrupted
    or cancelled call it holds partial results.
threads : int, optional
    Run the batch on this many threads of the call (1 to MAX_THREADS);
    the bytes are those of one thread.  None (default): one thread.
cancel : Cancel, optional
    A token another thread may set to stop the call.

Returns
-------
ndarray, shape (N, 12) or (N, 4)
    State mode: per row the final q1, qd1, ..., q4, qd4 (rad, rad/s), then
    the passive torques -h1 .. -h4 (N m) at the start of the last
    sub-step.  Acceleration mode: qdd1 .. qdd4 (rad/s^2) of the last
    sub-step.  The memory is the MEX module's 12N (or 4N) x 1 output.

Raises
------
ChainTypeError, ChainValueError, ChainMemoryError
    A bad input, or a batch that cannot fit in memory (identifiers
    ``chain4_rollout_many:<mnemonic>``, messages as the MEX module's).
Cancelled
    ``cancel`` was set (``chain4_rollout_many:interrupted``).
KeyboardInterrupt
    Ctrl-C during a long call, within about 20 ms.

Warns
-----
ChainWarning
    ``stateRows``/``torqueRows``: states or torques whose last extent is
    not 8 (or 4); ``noSubsteps``: T and dt give no sub-step.)";

// The two functions differ in what threads=None means: one thread there, the CPUs of the process
// here. This one also returns a tuple, so the array is its first item. The used count can be lower
// than the threads asked for.
constexpr const char kChain4RolloutThreads[] =
    R"(chain4_rollout_many's batch on several threads of one call.

The same inputs, outputs and bytes as :func:`chain4_rollout_many`, for any
thread count.

Parameters
----------
states, torques, T, masses, lengths, inertias, g, damping, dt
    As for :func:`chain4_rollout_many`.
threads : int, optional
    Threads to use, 1 to MAX_THREADS; None (default): the CPUs this
    process may use.
mode, out, cancel
    As for :func:`chain4_rollout_many`.

Returns
-------
out : ndarray, shape (N, 12) or (N, 4)
    As :func:`chain4_rollout_many` returns it.
used : int
    The threads the call ran (never more than its lane groups).
sincos : SincosBuild
    What decides the bits of sines and cosines in this process
    (:func:`sincos_build`); MATLAB's third output [variant, major, minor].)";

// Each derivative is (f(x + s) - f(x - s)) / (2 s) with s = 1e-05, so A and B are close
// approximations and not exact values. Row index is the joint and column index the variable: A[1,
// 2] is the change of qdd2 with q2, and A[0, 1] that of qdd1 with qd1.
constexpr const char kChain2Linearize[] =
    R"(Accelerations of a two-link chain and their derivatives.

Central differences (step 1e-05) of ``qdd`` with respect to the state and
the torques.

Parameters
----------
state : array_like, 4 values
    q1, qd1, q2, qd2 (rad, rad/s).
torques : array_like, 2 values
    tau1, tau2 (N m).
masses, lengths, inertias : array_like, 2 values each
    kg, m, kg m^2.
g : float
    Gravity (m/s^2).
damping : array_like, 2 values
    N m s/rad.

Returns
-------
qdd : ndarray, shape (2,)
    Accelerations (rad/s^2); MATLAB's 2 x 1.
A : ndarray, shape (2, 4)
    ``A[i, k] = d qdd_i / d x_k`` for x = q1, qd1, q2, qd2; MATLAB's
    2 x 4 ``A`` with the same indices.
B : ndarray, shape (2, 2)
    ``B[i, j] = d qdd_i / d tau_j``; MATLAB's 2 x 2 ``B``.)";

// The first bound has an offset: at q1 = 0 the compared angle is pi, about 3.1416, so a bound
// meant for q1 = 0.5 is given as pi + 0.5. State mode returns six values for a four-value state,
// so read only the first four as the state. T = 1.0 without a mode gives the two accelerations.
constexpr const char kChain2Rollout[] =
    R"(Explicit-Euler rollout of a two-link chain, with optional soft limits.

Parameters
----------
state : array_like, 4 values
    q1, qd1, q2, qd2 (rad, rad/s).
torques : array_like, 2 values
    Constant joint torques (N m).
T, dt : float
    Time and sub-step (s); ``round(T / dt)`` sub-steps.  T also picks
    the output unless ``mode`` is given (0.999 < T < 1.001:
    accelerations).
masses, lengths, inertias : array_like, 2 values each
    kg, m, kg m^2.
g : float
    Gravity (m/s^2).
damping : array_like, 2 values
    N m s/rad.
limits, gains : array_like, 4 values each, optional
    Soft joint limits L1..L4 (angle bound and rate value per joint, the
    first bound compared with theta1 = pi + q1) and their gains K1..K4
    (spring and damper gain per joint).  The limits are on when
    ``limits`` has a row and ``gains`` a column as MATLAB sees them (a
    non-empty 1-D array has both); None (default): off.
mode : {'state', 'acceleration'}, optional
    The output, whatever T is.  None: the rule on T.
cancel : Cancel, optional
    A token another thread may set to stop the call.

Returns
-------
ndarray, shape (6,) or (2,)
    State mode: q1, qd1, q2, qd2 after the last sub-step, then 0, 0.
    Acceleration mode: qdd1, qdd2 of the last sub-step (NaN when no
    sub-step runs).  MATLAB's 6 x 1 or 2 x 1.)";

// D is taken from F: a forcing of shape (200, 7) means D = 7, and the per-dimension inputs then
// need 7 values each. K is cut and not rounded, so 100.9 gives 100 rows. Position d at time point
// k is Y[k, d].
constexpr const char kAttractorRollout[] =
    R"(Positions and velocities of D movement-primitive attractors over K points.

Semi-implicit Euler, the forcing consumed one row of F per step.

Parameters
----------
y0, yd0 : array_like, D values each
    Start positions and velocities.
g, gd : array_like, D values each
    Goal and goal velocity.
alpha, beta : float
    Attractor gains.
F : array_like, shape (NF, D)
    Forcing, one row per step; D is its last extent (MATLAB's D x NF
    ``F``, the same memory).
w : array_like, D values
    Forcing amplitudes.
tau, dt : float
    Temporal scaling and time step (s).
K : float
    Time points, truncated towards zero.
cancel : Cancel, optional
    A token another thread may set to stop the call.

Returns
-------
Y : ndarray, shape (K, D)
    Positions, one row per time point (MATLAB's D x K ``Y``, the same
    memory).
Yd : ndarray, shape (K, D)
    Velocities, likewise.  MATLAB's third output, D x K zeros, is not
    made.)";

// Sharing memory with MATLAB works because the last index runs fastest here and the first one
// there. With N = 2 and H = 3, torques[1, 2, 0] is value 4 * (1 * 3 + 2) = 20 in both. Both
// outputs are returned on each finished call, so an interval of 1 s does not switch the output as
// T does in the plain rollout.
constexpr const char kChain4RolloutSequence[] =
    R"(Rolls N four-link chains through H intervals of torques.

Every interval holds its torques for ``round(Tinterval / dt)`` explicit
Euler sub-steps, the state carried from one interval to the next; the
bytes of H chained :func:`chain4_rollout_many` calls.  The shapes never
depend on Tinterval.

Parameters
----------
states : array_like, shape (N, 8)
    Start states, one row per sample (rad, rad/s); MATLAB's 8 x N.
torques : array_like, shape (N, H, 4)
    Sample n's torques of interval h at ``torques[n, h]`` (N m); MATLAB's
    4 x H x N, the same memory (an (H, 4) array serves one sample).
Tinterval, dt : float
    Each interval's length and the sub-step (s).
masses, lengths, inertias : array_like, 4 values each
    kg, m, kg m^2.
g : float
    Gravity (m/s^2).
damping : array_like, 4 values
    N m s/rad.
threads : int, optional
    Threads of the call, 1 to MAX_THREADS; None (default): the CPUs this
    process may use.  The bytes are the same for any count.
cancel : Cancel, optional
    A token another thread may set to stop the call.

Returns
-------
trajectory : ndarray, shape (N, H, 8)
    The state at the end of every interval; MATLAB's 8 x H x N.
accelerations : ndarray, shape (N, H, 4)
    qdd (rad/s^2) of every interval's last sub-step; MATLAB's 4 x H x N.)";

// The 25 evaluations are one at the given point plus two for each of the 8 state values and 4
// torques. From tau = M qdd + h it follows that B approximates the inverse of the mass matrix. For
// A[0, 1, 2] the value is at place 1 * 8 + 2 = 10 of the C-ordered block, while MATLAB's memory
// has it at 2 * 4 + 1 = 9.
constexpr const char kChain4Linearize[] =
    R"(Accelerations of N four-link chains and their derivatives.

Central differences of ``qdd`` with respect to the state and the torques,
25 evaluations per sample.

Parameters
----------
states : array_like, shape (N, 8)
    One row per sample (rad, rad/s); MATLAB's 8 x N.
torques : array_like, shape (N, 4)
    Joint torques (N m); MATLAB's 4 x N.
masses, lengths, inertias : array_like, 4 values each
    kg, m, kg m^2.
g : float
    Gravity (m/s^2).
damping : array_like, 4 values
    N m s/rad.
threads : int, optional
    Threads of the call, 1 to MAX_THREADS; None (default): the CPUs this
    process may use.  The bytes are the same for any count.
cancel : Cancel, optional
    A token another thread may set to stop the call.

Returns
-------
qdd : ndarray, shape (N, 4)
    Accelerations (rad/s^2); MATLAB's 4 x N.
A : ndarray, shape (N, 4, 8)
    ``A[n, i, k] = d qdd_i / d x_k`` for x = q1, qd1, ..., q4, qd4;
    MATLAB's ``A(i+1, k+1, n+1)`` (a copy: MATLAB's 4 x 8 x N memory is
    C-ordered (N, 8, 4)).
B : ndarray, shape (N, 4, 4)
    ``B[n, i, j] = d qdd_i / d tau_j``; MATLAB's ``B(i+1, j+1, n+1)``.)";

}  // namespace docs
