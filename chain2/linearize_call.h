// The call of chain2_linearize, for any host:
//   [qdd, A, B] = chain2_linearize(state, torques, masses, lengths, inertias, g, damping)
// The joint accelerations of the planar two-link chain (2 x 1) and their
// central differences (step 1e-05) with respect to the state q1, qd1, q2,
// qd2 (2 x 4) and to the torques tau1, tau2 (2 x 2): chain2::linearize.
#pragma once

#include "chain2/chain2.h"
#include "common/call_contract.h"

namespace chain2 {

struct LinearizeCall {
  static constexpr const char* kModule = "chain2_linearize";
  enum Slot { kState, kTorques, kMasses, kLengths, kInertias, kG, kDamping, kSlots };
  static constexpr const char* const kInputs[kSlots] = {
      "state", "torques", "masses", "lengths", "inertias", "g", "damping"};
  static constexpr const char* const kOutputs[] = {"qdd", "A", "B", nullptr};
  static constexpr const char* const kWarnings[] = {nullptr};

  struct Checked {
    const double* state;
    const double* torques;
    ChainParameters p;
    int outputs;  // requested, 0 counting as 1
  };

  static contract::Shape outputShape(int k) {
    static const contract::Shape shapes[] = {{2, 1}, {2, 4}, {2, 2}};
    return shapes[k];
  }

  static bool check(const contract::Call& call, Checked* c) {
    c->outputs = call.nlhs > 1 ? call.nlhs : 1;
    return call.checkCounts(3) && call.real(kState, 4, &c->state) &&
           call.real(kTorques, 2, &c->torques) && call.real(kMasses, 2, &c->p.masses) &&
           call.real(kLengths, 2, &c->p.lengths) && call.real(kInertias, 2, &c->p.inertias) &&
           call.real(kG, 1, &c->p.gravity) && call.real(kDamping, 2, &c->p.damping);
  }
};

}  // namespace chain2
