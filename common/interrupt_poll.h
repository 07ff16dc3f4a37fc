// How the long loops of the models (chain4 batch rollout, chain2 rollout,
// attractor recurrence) let the host stop them, without knowing the host.
//
// A loop takes a poll, a plain function pointer that answers "stop now?"
// (the gateways pass the host's interrupt query, platform/host_interrupt.h;
// tests and benchmarks pass null, which never stops).  It counts units of
// work (one Euler sub-step of one sample, or one dimension of one time step)
// in an InterruptBudget and polls once every kInterruptPollUnits of them,
// counting across samples and columns, so that neither a batch of many
// short samples nor one time step of millions of dimensions goes unpolled.
// The poll sits between stretches of whole units, never inside one: the
// arithmetic of every unit, and so every result bit, is that of a loop
// without it.  On a stop the loop returns false at once; the outputs then
// hold partial results that nobody reads.
#pragma once

namespace common {

using InterruptPoll = bool (*)();

// Units of work between two polls; platform/host_interrupt.h keeps the
// same number (kInterruptPollSubsteps) and the measured cost per unit.
constexpr long kInterruptPollUnits = 4096;

struct InterruptBudget {
  InterruptPoll poll;  // null: never stops
  long left = kInterruptPollUnits;

  explicit InterruptBudget(InterruptPoll p) : poll(p) {}

  // How many of `wanted` further items of unitsEach units (a sub-step of a
  // lane group of samples counts one unit per sample) may run before the
  // next poll; at least one.
  int stretch(int wanted, int unitsEach = 1) const {
    long fit = left / unitsEach;
    if (fit < 1) fit = 1;
    return wanted < fit ? wanted : static_cast<int>(fit);
  }

  // Counts `units` as done and polls once the budget is spent.  True: the
  // loop must stop.
  bool spend(long units) {
    left -= units;
    if (left > 0) return false;
    left = kInterruptPollUnits;
    return poll != nullptr && poll();
  }
};

}  // namespace common
