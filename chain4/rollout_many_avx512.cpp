// Eight samples per lane group in 512-bit AVX-512 registers: the shared
// lane body compiled for AVX-512F and DQ.  Called only on CPUs that run
// them.  AVX-512F has fused multiply-adds, but nothing here contracts into
// one (-ffp-contract=off), and the export check scans for them.
#define CHAIN4_LANE_TARGET "avx512f,avx512dq"
#define CHAIN4_LANE_WIDTH 8
#define CHAIN4_LANE_ENTRY rolloutGroupsAvx512
#define CHAIN4_LANE_LINEARIZE_ENTRY linearizeGroupsAvx512
#include "chain4/rollout_many_lane_body.h"
