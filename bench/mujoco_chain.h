// The four-link chain as a MuJoCo model, for the rollout and linearization
// benchmarks: four hinges in one plane, each link's mass and inertia at half
// its length, the same gravity and joint damping; no contacts, limits,
// armature or friction, and MuJoCo's constraint solver and sensors turned
// off.  Actuation is off too, the torques applied as joint forces, unless
// the model is built with motors: one unlimited motor of gear 1 per joint,
// its control the joint's torque.
// MuJoCo's joint 1 angle is theta1 = pi + q1 (zero hanging); the joints
// beyond are relative, as ours.
#pragma once

#include <mujoco/mujoco.h>

#include <string>

namespace bench {

class MujocoChain {
 public:
  // Builds the model, with a stack of stackSize mjtNums and room for one
  // constraint row and one contact, or with MuJoCo's default sizes when
  // stackSize <= 0; on failure ok() is false and error() says why.
  MujocoChain(const double masses[4], const double lengths[4], const double inertias[4],
              double g, const double damping[4], double dt, int stackSize,
              bool motors = false);
  ~MujocoChain();
  MujocoChain(const MujocoChain&) = delete;
  MujocoChain& operator=(const MujocoChain&) = delete;

  bool ok() const { return model_ != nullptr && data_ != nullptr; }
  const std::string& error() const { return error_; }
  // The stack's size and the most of it a call has used since the last
  // reset, in mjtNums; the bytes of mjData's buffer besides the stack.
  int stackSize() const { return data_->nstack; }
  int stackUse() const { return data_->maxuse_stack; }
  int bufferBytes() const { return data_->nbuffer; }

  // The accelerations at one JointState under the torques (mj_forward).
  void accelerations(const double state[8], const double torques[4], double qdd[4]);

  // Each sample reset, then rolled nsteps sub-steps; writes the state-mode
  // block of chain4_rollout_many per sample (final state, then -h of the
  // last sub-step: MuJoCo's passive minus bias forces).
  //   stepRollout:    mj_step with MuJoCo's Euler integrator.
  //   forwardRollout: mj_forward for the accelerations, then the module's
  //                   explicit Euler update.
  void stepRollout(int samples, const double* states, const double* torques, int nsteps,
                   double* out);
  void forwardRollout(int samples, const double* states, const double* torques, int nsteps,
                      double dt, double* out);

  // mjd_transitionFD at one JointState under the torques (a model with
  // motors): the derivatives of one mj_step's next state (the tangent of
  // qpos, then qvel, MuJoCo's order) by differences of step eps, centred or
  // forward.  A is 8 x 8 and B 8 x 4, row-major, as MuJoCo writes them.
  void transitionDerivatives(const double state[8], const double torques[4], double eps,
                             bool centered, double A[64], double B[32]);

 private:
  // qpos and qvel of a JointState.
  void setState(const double* x);
  void start(const double* x, const double* tau);
  void finish(double* block);

  mjModel* model_ = nullptr;
  mjData* data_ = nullptr;
  std::string error_;
};

}  // namespace bench
