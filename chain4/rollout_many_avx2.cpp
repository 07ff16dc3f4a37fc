// Four samples per lane group in 256-bit AVX registers: the shared lane
// body compiled for AVX2 alone (never FMA).  Called only on CPUs that run
// AVX2.
#define CHAIN4_LANE_TARGET "avx2"
#define CHAIN4_LANE_WIDTH 4
#define CHAIN4_LANE_ENTRY rolloutGroupsAvx2
#define CHAIN4_LANE_LINEARIZE_ENTRY linearizeGroupsAvx2
#include "chain4/rollout_many_lane_body.h"
