// Test builds of the modules that check their working set against the
// machine (chain4_rollout_many, attractor_rollout, chain4_rollout_sequence,
// chain4_linearize), made from the same
// sources plus small_machine.cpp, see a machine of kSmallMachineBytes of
// memory and swap: the limit can then be met to the byte with small arrays.
#pragma once

#include <stddef.h>

constexpr size_t kSmallMachineBytes = size_t{1} << 20;
