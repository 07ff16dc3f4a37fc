// record_sincos OUT_FILE [SAMPLES]
//
// Runs chain4_rollout_many.mexa64 once on the rollout benchmark's workload
// and writes the arguments of every sincos call it made, in call order, as
// raw doubles to OUT_FILE: the input of the sincos floor of
// bench_rollout_peers.  The calls are caught by this program's exported
// sincos (sincos_hook.c); the module is not touched.
#include <stdio.h>
#include <stdlib.h>

#include "bench/rollout_inputs.h"
#include "bench/sincos_hook.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s OUT_FILE [SAMPLES]\n", argv[0]);
    return 2;
  }
  const int samples = argc > 2 ? atoi(argv[2]) : 10000;
  const bench::Workload w = bench::makeWorkload(samples);
  MexModule module("chain4_rollout_many");
  const std::vector<Array> inputs = bench::rolloutInputs(
      samples, w.states.data(), w.torques.data(), bench::kDuration, bench::kDt);

  sincosRecording(1);
  const CallResult result = module.call(1, inputs);
  sincosRecording(0);
  if (result.raised) {
    fprintf(stderr, "chain4_rollout_many raised %s: %s\n", result.errorId.c_str(),
            result.errorMessage.c_str());
    return 1;
  }
  size_t count = 0;
  int failed = 0;
  const double* args = sincosRecorded(&count, &failed);
  const size_t expected = 4 * static_cast<size_t>(samples) * bench::kSteps;
  if (failed || count != expected) {
    fprintf(stderr, "recorded %zu sincos calls, expected %zu (4 per sample-step)%s\n", count,
            expected, failed ? "; recording failed" : "");
    return 1;
  }
  FILE* out = fopen(argv[1], "wb");
  if (out == nullptr || fwrite(args, sizeof(double), count, out) != count || fclose(out) != 0) {
    fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  printf("recorded %zu sincos arguments of chain4_rollout_many (N = %d, nsteps = %d) to %s\n",
         count, samples, bench::kSteps, argv[1]);
  return 0;
}
