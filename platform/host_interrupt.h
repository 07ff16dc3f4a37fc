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
// A loop calls it between units of work, at least once per sample and at
// least once per kInterruptPollSubsteps Euler sub-steps (or time steps), never
// inside a sub-step, so the arithmetic of every step stays as it is.  When it
// returns true the loop stops where it is and returns false ("not finished");
// the outputs then hold partial results that nobody reads.  The gateway, on
// false, calls raiseInterrupted(module), which raises "<module>:interrupted";
// the host frees every array the call created (MATLAB and Octave do so for
// any error; the stand-in harness too), and no input has been touched.
//
// Cadence: 4096 sub-steps of the four-link chain take about 0.2 ms, of the
// two-link chain or the attractor less; so a poll every 4096 sub-steps
// answers within far less than 0.1 s and adds one flag load per 4096 steps,
// which no benchmark can see.
#pragma once

// Sub-steps (or time steps) a loop may run between two polls.
constexpr long kInterruptPollSubsteps = 4096;

// True when an interrupt is pending for the current call.  Does not clear it.
bool hostInterruptPending();

// Clears the pending interrupt, so that the host acts on the error below
// rather than on the interrupt itself (the caller's try/catch then sees
// the identifier), and raises "<module>:interrupted".  Does not return.
[[noreturn]] void raiseInterrupted(const char* module);
