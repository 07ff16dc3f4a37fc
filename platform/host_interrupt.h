// Whether the user asked the host to stop the current call (Ctrl-C), for
// gateways whose loops may run long.
//
// MATLAB flavour: utIsInterruptPending of MATLAB's utility library (libut;
// the stand-in libut lets a test raise the flag).  Octave flavour: Octave's
// own pending-interrupt count, which its SIGINT handler raises while a MEX
// call runs.  Either way a poll is one load of a flag (plus a call into
// libut for MATLAB).
//
// How a long loop uses it.  The loops live in the model folders and know
// nothing of the host, so they take the poll as a common::InterruptPoll
// (common/interrupt_poll.h), a function and its context; a gateway passes
// hostInterruptPoll(), which asks hostInterruptPending and needs no context.
// A loop asks it between units of work, once every kInterruptPollUnits
// units, counting units across samples (so a batch of many short samples
// does not poll once per sample), never inside a unit, so the arithmetic of
// every step stays as it is.  A unit is one Euler sub-step of one sample
// (chain4_rollout_many, chain2_rollout) or one dimension of one time step
// (attractor_rollout, whose single time step may span millions of
// dimensions).  When the poll answers true the loop stops where it is and
// returns false ("not finished"); the outputs then hold partial results
// that nobody reads.  The gateway, on false, calls raiseInterrupted(module),
// which raises "<module>:interrupted"; the host frees every array the call
// created (MATLAB and Octave do so for any error; the stand-in harness too),
// and no input has been touched.
//
// Cadence and cost: 4096 units of the slowest kind (a four-link sub-step)
// take well under a millisecond, so a pending interrupt is seen well within
// 0.1 s; a poll costs about a hundred-thousandth of the work between two
// polls, so no benchmark can see it (bench/RESULTS.md has the figures).
#pragma once

#include "common/interrupt_poll.h"

namespace platform {

// True when an interrupt is pending for the current call.  Does not clear
// it.  In Octave it also lets Octave act on any other signal it caught
// (SIGTERM ends the session as it does outside a MEX call).
bool hostInterruptPending();

// hostInterruptPending as a loop's poll.
common::InterruptPoll hostInterruptPoll();

// Clears the pending interrupt, so that the host acts on the error below
// rather than on the interrupt itself (the caller's try/catch then sees
// the identifier), and raises "<module>:interrupted".  Does not return.
[[noreturn]] void raiseInterrupted(const char* module);

}  // namespace platform
