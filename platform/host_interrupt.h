// Whether the user asked the host to stop the current call (Ctrl-C), for
// gateways whose loops may run long.
//
// MATLAB flavour: utIsInterruptPending of MATLAB's utility library (libut;
// the stand-in libut lets a test raise the flag).  Octave flavour: Octave's
// own pending-interrupt count, which its SIGINT handler raises while a MEX
// call runs.  Either way a poll is one load of a flag (plus a call into
// libut for MATLAB): a few nanoseconds.
//
// How a long loop uses it.  The loops live in the model folders and know
// nothing of the host, so they take the poll as a plain function pointer,
//
//     bool (*interrupted)()     // null: never interrupted (tests, benchmarks)
//
// of which hostInterruptPending is one: a gateway passes &hostInterruptPending.
// A loop calls it between units of work, once every kInterruptPollSubsteps
// units, counting units across samples (so a batch of many short samples
// does not poll once per sample), never inside a unit, so the arithmetic of
// every step stays as it is.  A unit is one Euler
// sub-step of one sample (chain4_rollout_many, chain2_rollout) or one
// dimension of one time step (attractor_rollout, whose single time step may
// span millions of dimensions).  When the poll returns true the loop stops
// where it is and returns false ("not finished"); the outputs then hold
// partial results that nobody reads.  The gateway, on false, calls
// raiseInterrupted(module), which raises "<module>:interrupted"; the host
// frees every array the call created (MATLAB and Octave do so for any
// error; the stand-in harness too), and no input has been touched.
//
// Cadence and cost, measured here: a four-link sub-step takes about 86 ns,
// a two-link one 42 ns, an attractor dimension-step 28 ns, so 4096 units
// take at most 0.35 ms and a pending interrupt is seen well within 0.1 s.
// A poll costs about 3 ns (stand-in libut through its PLT), one
// hundred-thousandth of the work between two polls: no benchmark can see
// it.
#pragma once

#include "common/interrupt_poll.h"

// Units of work (see above) a loop may run between two polls.  Loops in the
// model folders cannot include this header: they count them with
// common/interrupt_poll.h, which holds the number.
constexpr long kInterruptPollSubsteps = common::kInterruptPollUnits;

// True when an interrupt is pending for the current call.  Does not clear
// it.  In Octave it also lets Octave act on any other signal it caught
// (SIGTERM ends the session as it does outside a MEX call).
bool hostInterruptPending();

// Clears the pending interrupt, so that the host acts on the error below
// rather than on the interrupt itself (the caller's try/catch then sees
// the identifier), and raises "<module>:interrupted".  Does not return.
[[noreturn]] void raiseInterrupted(const char* module);
