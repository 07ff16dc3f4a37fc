// record_sincos OUT_FILE [SAMPLES]
//
// Runs the scalar rollout loop of chain4_rollout_many (compiled into this
// program) once on the rollout benchmark's workload and writes the
// arguments of every sincos call it made, in call order, as raw doubles to
// OUT_FILE: the input of the sincos floor of bench_rollout_peers.  The
// scalar loop takes exactly the module's angles, one library sincos call
// each (the module's lanes compute the same angles and give the same bits
// through their own lane sine/cosine, which calls the library only for
// rare lanes).  The calls are caught by this program's exported sincos
// (sincos_hook.c).
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "bench/rollout_workload.h"
#include "bench/sincos_hook.h"
#include "chain4/rollout_many.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s OUT_FILE [SAMPLES]\n", argv[0]);
    return 2;
  }
  const int samples = argc > 2 ? atoi(argv[2]) : 10000;
  const bench::Workload w = bench::makeWorkload(samples);
  const chain4::ChainParameters p = {bench::kMasses, bench::kLengths, bench::kInertias,
                                     &bench::kGravity, bench::kDamping};
  std::vector<double> finals(12 * static_cast<size_t>(samples));

  sincosRecording(1);
  chain4::rolloutMany(samples, w.states.data(), w.torques.data(), bench::kSteps, false,
                      bench::kDt, p, finals.data());
  sincosRecording(0);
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
