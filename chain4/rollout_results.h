// Where the rollout loops (chain4/rollout_many.h, chain4/rollout_sequence.h
// and their lane paths) write what they compute at the end of an interval.
#pragma once

namespace chain4 {

// Where a loop writes one kind of result of a sample's interval: at
// `at` + sample * perSample + interval * perInterval; nowhere when `at` is
// null.
struct ResultColumn {
  double* at;
  long perSample, perInterval;
  double* of(int sample, int interval) const {
    return at + sample * perSample + interval * perInterval;
  }
  // The same column from sample `first` on.
  ResultColumn from(int first) const {
    return {at ? of(first, 0) : nullptr, perSample, perInterval};
  }
};

// The results a rollout writes at the end of every interval: the state (8
// values, q1 = theta1 - pi), the passive torques -h of the interval's last
// sub-step (4) and its accelerations (4).
struct RolloutResults {
  ResultColumn states, passive, accelerations;
  RolloutResults from(int first) const {
    return {states.from(first), passive.from(first), accelerations.from(first)};
  }
};

}  // namespace chain4
