// [Y, Yd, Z] = attractor_rollout(y0, yd0, g, gd, alpha, beta, F, w, tau, dt, K)
//
// Positions Y and velocities Yd (each D x K) of D independent movement-
// primitive attractors integrated by semi-implicit Euler, with the forcing
// matrix F (D x NF) consumed one column per step; Z is D x K zeros.
#include <stdint.h>

#include "attractor/rollout.h"
#include "platform/host_interrupt.h"
#include "platform/host_memory.h"
#include "platform/mex_args.h"

static const char kModule[] = "attractor_rollout";

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  checkArgumentCounts(kModule, nlhs, 3, nrhs, 11,
                      "y0, yd0, g, gd, alpha, beta, F, w, tau, dt, K");
  // F gives the dimension count D and the forcing column count NF, and K
  // decides which inputs are read at all: check these two first.
  const double* forcing = realDoubleInput(kModule, prhs, 7, "F", 0);
  const int dims = inputRows(kModule, prhs, 7, "F");
  const int forcingColumns = inputColumns(kModule, prhs, 7, "F");
  const int requestedPoints = truncatedIntInput(kModule, prhs, 11, "K");
  // K below 1 gives outputs without columns and nothing is written.
  const int points = requestedPoints > 0 ? requestedPoints : 0;
  if (static_cast<int64_t>(dims) * points > INT32_MAX) {
    raiseError(kModule, "tooLarge",
               "The outputs (D x K = %d x %d, D the rows of input 7, F) must hold "
               "fewer than 2^31 elements.", dims, points);
  }
  // The goal, its velocity and the amplitudes enter the steps only.
  const size_t stepInputs = points >= 2 ? dims : 0;
  const double* y0 = realDoubleInput(kModule, prhs, 1, "y0", dims);
  const double* yd0 = realDoubleInput(kModule, prhs, 2, "yd0", dims);
  attractor::AttractorParameters p;
  p.goal = realDoubleInput(kModule, prhs, 3, "g", stepInputs);
  p.goalVelocity = realDoubleInput(kModule, prhs, 4, "gd", stepInputs);
  p.alpha = realScalarInput(kModule, prhs, 5, "alpha");
  p.beta = realScalarInput(kModule, prhs, 6, "beta");
  p.forcing = forcing;
  p.forcingColumns = forcingColumns;
  p.amplitudes = realDoubleInput(kModule, prhs, 8, "w", stepInputs);
  p.tau = realScalarInput(kModule, prhs, 9, "tau");
  p.dt = realScalarInput(kModule, prhs, 10, "dt");

  // All three are computed; each goes only into a slot the caller provides.
  // Unrequested velocities are still needed by the recurrence, which then
  // keeps only the latest column of them, freed after it; unrequested
  // zeros are never made.
  const bool velocitiesReturned = nlhs >= 2;
  const size_t outputCount = 1 + (nlhs >= 2 ? 1 : 0) + (nlhs >= 3 ? 1 : 0);
  const size_t outputBytes =
      bytesTimes(static_cast<size_t>(dims) * static_cast<size_t>(points), sizeof(double));

  // Outputs that cannot fit beside the inputs (and, in Octave, the copy the
  // host makes on return) are refused before anything is made.
  WorkingSet set;
  set.inputBytes = 0;
  const int arrayInputs[] = {0, 1, 2, 3, 6, 7};  // y0, yd0, g, gd, F, w
  for (int k : arrayInputs) {
    set.inputBytes = bytesPlus(set.inputBytes,
                               bytesTimes(mxGetNumberOfElements(prhs[k]), sizeof(double)));
  }
  set.outputBytes = bytesTimes(outputBytes, outputCount);
  set.scratchBytes =
      velocitiesReturned ? 0 : bytesTimes(static_cast<size_t>(dims), sizeof(double));
  requireWorkingSetFits(kModule, set,
                        "The call for D x K = %d x %d (D the rows of input 7, F; K input 11), "
                        "with its inputs and %zu output%s of D x K values,", dims, points,
                        outputCount, outputCount == 1 ? "" : "s");

  // The recurrence writes every element of Y and of the velocities (column
  // 0 from y0 and yd0, the others from their predecessors) before the call
  // returns; an interrupted call returns neither.
  mxArray* positions = createFilledRealMatrix(dims, points);
  mxArray* velocities =
      createFilledRealMatrix(dims, velocitiesReturned || points < 1 ? points : 1);
  plhs[0] = positions;
  if (velocitiesReturned) plhs[1] = velocities;
  if (nlhs >= 3) plhs[2] = createRealMatrix(dims, points);

  // Ctrl-C stops a long rollout; the outputs are then freed with the error.
  if (!attractor::rollout(dims, points, y0, yd0, p, mxGetPr(positions), mxGetPr(velocities),
                          velocitiesReturned ? attractor::Velocities::kAllColumns
                                             : attractor::Velocities::kLatestColumn,
                          &hostInterruptPending)) {
    raiseInterrupted(kModule);
  }
  if (!velocitiesReturned) mxDestroyArray(velocities);
}
