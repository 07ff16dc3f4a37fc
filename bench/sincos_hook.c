/* An exported sincos for the recording program: while recording is on,
 * every argument is appended to a buffer, and each call is forwarded to the
 * C library's sincos.  Built into the executable with its symbols exported,
 * it takes the calls of the modules the program loads. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>

#include "bench/sincos_hook.h"

typedef void (*SincosFunction)(double, double*, double*);

static SincosFunction librarySincos;
static double* recorded;
static size_t recordedCount, recordedCapacity;
static int recording;
static int overflowed;

void sincos(double x, double* s, double* c) {
  if (librarySincos == NULL) librarySincos = (SincosFunction)dlsym(RTLD_NEXT, "sincos");
  if (recording) {
    if (recordedCount == recordedCapacity) {
      const size_t capacity = recordedCapacity ? 2 * recordedCapacity : 1 << 20;
      double* grown = realloc(recorded, capacity * sizeof *grown);
      if (grown == NULL) {
        overflowed = 1;
        recording = 0;
      } else {
        recorded = grown;
        recordedCapacity = capacity;
      }
    }
    if (recording) recorded[recordedCount++] = x;
  }
  librarySincos(x, s, c);
}

void sincosRecording(int on) { recording = on; }

const double* sincosRecorded(size_t* count, int* failed) {
  *count = recordedCount;
  *failed = overflowed || librarySincos == NULL;
  return recorded;
}
