// The call of chain4_dynamics_terms, for any host:
//   [M, h] = chain4_dynamics_terms(state, masses, lengths, inertias, g, damping)
// M (4 x 4) and h (4 x 1) of the planar four-link chain at one joint state,
// such that tau = M * qdd + h.
#pragma once

#include "chain4/chain4.h"
#include "common/call_contract.h"

namespace chain4 {

struct DynamicsTermsCall {
  static constexpr const char* kModule = "chain4_dynamics_terms";
  enum Slot { kState, kMasses, kLengths, kInertias, kG, kDamping, kSlots };
  static constexpr const char* const kInputs[kSlots] = {"state",    "masses", "lengths",
                                                        "inertias", "g",      "damping"};
  static constexpr const char* const kOutputs[] = {"M", "h", nullptr};
  static constexpr const char* const kWarnings[] = {nullptr};

  struct Checked {
    const double* state;
    ChainParameters p;
    bool biasReturned;  // h requested
  };

  static contract::Shape outputShape(int k) {
    return k == 0 ? contract::Shape{4, 4} : contract::Shape{4, 1};
  }

  static bool check(const contract::Call& call, Checked* c) {
    return call.checkCounts(2) && call.real(kState, 8, &c->state) &&
           call.real(kMasses, 4, &c->p.masses) && call.real(kLengths, 4, &c->p.lengths) &&
           call.real(kInertias, 4, &c->p.inertias) && call.real(kG, 1, &c->p.gravity) &&
           call.real(kDamping, 4, &c->p.damping) && (c->biasReturned = call.nlhs >= 2, true);
  }
};

}  // namespace chain4
