/*
 * Writes the chain as MJCF text, loads it into a MuJoCo model, and runs single evaluations, batch
 * rollouts and finite differences on it. All runs share the one mjData, so each call overwrites
 * the state left by the one before. A rollout or a single evaluation begins with start(), and a
 * rollout's sample ends with finish(), which reads the result block back. The run methods use the
 * model and data without a check, so ok() must hold before they are called.
 */
#include "bench/mujoco_chain.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>

namespace bench {

namespace {

const double kPi = 3.141592653589793;

std::string chainXml(const double masses[4], const double lengths[4], const double inertias[4],
                     double g, const double damping[4], double dt, int stackSize,
                     bool motors) {
  std::ostringstream xml;
  // 17 significant digits let every double survive the trip through text, so the parsed model has
  // exactly the parameters passed in.
  xml.precision(17);
  xml << "<mujoco model=\"chain4\">\n"
      << "  <compiler angle=\"radian\" inertiafromgeom=\"false\"/>\n"
      // The arena: the stack, and the constraint rows and contacts that are
      // never used (their defaults take megabytes that every reset clears).
      << (stackSize > 0 ? "  <size nstack=\"" + std::to_string(stackSize) +
                              "\" njmax=\"1\" nconmax=\"1\"/>\n"
                        : "")
      << "  <option timestep=\"" << dt << "\" gravity=\"0 0 " << -g
      << "\" integrator=\"Euler\">\n"
      // Nothing the chain lacks is computed: no contacts, no constraint
      // solver, no sensors, and no actuators unless the model has motors.
      << "    <flag contact=\"disable\" constraint=\"disable\" equality=\"disable\" "
         "frictionloss=\"disable\" limit=\"disable\" "
      << (motors ? "" : "actuation=\"disable\" ") << "sensor=\"disable\"/>\n"
      << "  </option>\n"
      << "  <worldbody>\n";
  std::string indent = "    ";
  // Each body element stays open, so the next link nests inside it and its position and joint
  // angle are relative to its parent.
  for (int k = 0; k < 4; ++k) {
    // Link k hangs along -z from its joint; the next joint sits at its end.
    xml << indent << "<body name=\"link" << k + 1 << "\" pos=\"0 0 "
        << (k == 0 ? 0.0 : -lengths[k - 1]) << "\">\n"
        << indent << "  <joint name=\"q" << k + 1
        << "\" type=\"hinge\" axis=\"0 1 0\" limited=\"false\" damping=\"" << damping[k]
        << "\" armature=\"0\" frictionloss=\"0\" stiffness=\"0\"/>\n"
        << indent << "  <inertial pos=\"0 0 " << -0.5 * lengths[k] << "\" mass=\"" << masses[k]
        << "\" diaginertia=\"" << inertias[k] << " " << inertias[k] << " " << inertias[k]
        << "\"/>\n";
    indent += "  ";
  }
  // Closes the four bodies from the innermost out. The indent is 12 spaces after the loop above
  // and shrinks before each tag, giving 10, 8, 6 and 4.
  for (int k = 3; k >= 0; --k) {
    indent.resize(indent.size() - 2);
    xml << indent << "</body>\n";
  }
  xml << "  </worldbody>\n";
  // Motors are listed in joint order, so ctrl[k] drives joint k.
  if (motors) {
    xml << "  <actuator>\n";
    for (int k = 0; k < 4; ++k)
      xml << "    <motor joint=\"q" << k + 1 << "\" gear=\"1\" ctrllimited=\"false\"/>\n";
    xml << "  </actuator>\n";
  }
  xml << "</mujoco>\n";
  return xml.str();
}

}  // namespace

MujocoChain::MujocoChain(const double masses[4], const double lengths[4],
                         const double inertias[4], double g, const double damping[4], double dt,
                         int stackSize, bool motors) {
  // MuJoCo 2.2 reads MJCF from a file (or a virtual one); a temporary file
  // is the plainest.
  char path[] = "/tmp/chain4_mjcf_XXXXXX";
  // mkstemp writes the name it chose into path, which the load and the unlink then use.
  const int fd = mkstemp(path);
  if (fd < 0) {
    error_ = "cannot create a temporary MJCF file";
    return;
  }
  const std::string xml = chainXml(masses, lengths, inertias, g, damping, dt, stackSize, motors);
  // A short write counts as a failure: the load is skipped, model_ stays null and the error below
  // carries no detail.
  const bool written = write(fd, xml.data(), xml.size()) == static_cast<ssize_t>(xml.size());
  close(fd);
  char message[1000] = "";
  if (written) model_ = mj_loadXML(path, nullptr, message, sizeof message);
  // The file is removed whether or not the load worked; the model lives in memory from here on.
  unlink(path);
  if (model_ == nullptr) {
    error_ = std::string("MJCF load failed: ") + message;
    return;
  }
  data_ = mj_makeData(model_);
  if (data_ == nullptr) error_ = "mj_makeData failed";
}

// Either pointer may be null after a failed construction.
MujocoChain::~MujocoChain() {
  if (data_ != nullptr) mj_deleteData(data_);
  if (model_ != nullptr) mj_deleteModel(model_);
}

// Splits the interleaved x (angle, rate per joint) into qpos and qvel. Only joint 1 is shifted:
// x[0] = -pi gives qpos 0, hanging, and x[0] = 0 gives pi, upright.
void MujocoChain::setState(const double* x) {
  data_->qpos[0] = kPi + x[0];
  for (int k = 1; k < 4; ++k) data_->qpos[k] = x[2 * k];
  for (int k = 0; k < 4; ++k) data_->qvel[k] = x[2 * k + 1];
}

// The reset must come first, since it clears the positions, velocities and applied forces set
// after it. The applied forces then persist from step to step, so one call serves a whole rollout.
void MujocoChain::start(const double* x, const double* tau) {
  mj_resetData(model_, data_);
  setState(x);
  for (int k = 0; k < 4; ++k) data_->qfrc_applied[k] = tau[k];
}

// Undoes setState's shift and layout. The forces are those of the last forward evaluation, not
// recomputed for the final state.
void MujocoChain::finish(double* block) {
  block[0] = data_->qpos[0] - kPi;
  for (int k = 1; k < 4; ++k) block[2 * k] = data_->qpos[k];
  for (int k = 0; k < 4; ++k) {
    block[2 * k + 1] = data_->qvel[k];
    block[8 + k] = data_->qfrc_passive[k] - data_->qfrc_bias[k];
  }
}

void MujocoChain::accelerations(const double state[8], const double torques[4], double qdd[4]) {
  start(state, torques);
  mj_forward(model_, data_);
  for (int k = 0; k < 4; ++k) qdd[k] = data_->qacc[k];
}

// The sub-step length is the dt given to the constructor. MuJoCo's Euler moves positions with the
// updated velocities and treats joint damping implicitly, so results differ slightly from
// forwardRollout's.
void MujocoChain::stepRollout(int samples, const double* states, const double* torques,
                              int nsteps, double* out) {
  for (int j = 0; j < samples; ++j) {
    start(states + 8 * j, torques + 4 * j);
    for (int step = 0; step < nsteps; ++step) mj_step(model_, data_);
    finish(out + 12 * j);
  }
}

void MujocoChain::forwardRollout(int samples, const double* states, const double* torques,
                                 int nsteps, double dt, double* out) {
  double* qpos = data_->qpos;
  double* qvel = data_->qvel;
  const double* qacc = data_->qacc;
  for (int j = 0; j < samples; ++j) {
    start(states + 8 * j, torques + 4 * j);
    double passive[4];
    for (int step = 0; step < nsteps; ++step) {
      mj_forward(model_, data_);
      for (int k = 0; k < 4; ++k) passive[k] = data_->qfrc_passive[k] - data_->qfrc_bias[k];
      for (int k = 0; k < 4; ++k) {
        // Position goes first so that it uses the old velocity. With qvel 1, qacc 10 and dt 0.001,
        // qpos gains 0.001 and qvel becomes 1.01; the other order would add 0.00101.
        qpos[k] = qpos[k] + dt * qvel[k];
        qvel[k] = qvel[k] + dt * qacc[k];
      }
    }
    finish(out + 12 * j);
    // The passive torques of the last sub-step, at the state it started from.
    for (int k = 0; k < 4; ++k) out[12 * j + 8 + k] = passive[k];
  }
}

void MujocoChain::transitionDerivatives(const double state[8], const double torques[4],
                                        double eps, bool centered, double A[64], double B[32]) {
  data_->time = 0;
  setState(state);
  // Torques go in as controls here, because B is the derivative with respect to ctrl.
  for (int k = 0; k < 4; ++k) data_->ctrl[k] = torques[k];
  mjd_transitionFD(model_, data_, eps, centered ? 1 : 0, A, B, nullptr, nullptr);
}

}  // namespace bench
