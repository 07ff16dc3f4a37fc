// How the long loops of the models (chain4 batch rollout, chain2 rollout,
// attractor recurrence) let the host stop them, without knowing the host.
//
// A loop takes a poll, a function and the context it is asked with, that
// answers "stop now?": the MEX gateways pass the host's interrupt query
// (platform/host_interrupt.h), another host may pass a per-call cancellation
// flag as the context; tests and benchmarks pass none, which never stops.
// The loop counts units of work (one Euler sub-step of one sample, or one
// dimension of one time step) in an InterruptBudget and polls once every
// kInterruptPollUnits of them, counting across samples and columns, so that
// neither a batch of many short samples nor one time step of millions of
// dimensions goes unpolled.  The poll sits between stretches of whole
// units, never inside one: the arithmetic of every unit, and so every
// result bit, is that of a loop without it.  On a stop the loop returns
// false at once; the outputs then hold partial results that nobody reads.
#pragma once

namespace common {

struct InterruptPoll {
  // No poll (nullptr): never stops.
  constexpr InterruptPoll(decltype(nullptr) = nullptr) {}
  constexpr InterruptPoll(bool (*stopFunction)(void* context), void* contextPointer)
      : stop(stopFunction), context(contextPointer) {}

  bool (*stop)(void* context) = nullptr;
  void* context = nullptr;
};

// Units of work between two polls.
constexpr long kInterruptPollUnits = 4096;

struct InterruptBudget {
  InterruptPoll poll;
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
    return poll.stop != nullptr && poll.stop(poll.context);
  }
};

// The polled loop of every model: items 0 .. count - 1, each worth
// unitsEach units, in stretches that fit the budget (at least one item
// each), the budget spent and polled after each stretch:
//
//   common::PolledStretches stretch(budget, count, unitsEach);
//   while (stretch.next())
//     for (int i = stretch.begin; i < stretch.end; ++i) ...item i...
//   if (stretch.stopped) return false;
//
// next() spends the stretch that ran (if any) and gives the next one; false
// once every item ran, or when the poll asked to stop (stopped), after
// which no further item runs.  (A loop body rather than a callback, so that a loop compiled for
// a wider instruction set than this header keeps its body inline.)
struct PolledStretches {
  InterruptBudget& budget;
  const int count;
  const int unitsEach;
  int begin = 0, end = 0;
  bool stopped = false;

  PolledStretches(InterruptBudget& b, int items, int units)
      : budget(b), count(items), unitsEach(units) {}

  bool next() {
    if (end > begin && budget.spend(static_cast<long>(end - begin) * unitsEach)) {
      stopped = true;
      return false;
    }
    if (end >= count) return false;
    begin = end;
    end = begin + budget.stretch(count - begin, unitsEach);
    return true;
  }
};

}  // namespace common
