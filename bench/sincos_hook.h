/* The recording sincos of bench/sincos_hook.c. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Starts (on != 0) or stops appending the arguments of sincos calls. */
void sincosRecording(int on);
/* The arguments recorded so far; *failed is set when the buffer could not
 * grow or the library's sincos was never reached. */
const double* sincosRecorded(size_t* count, int* failed);

#ifdef __cplusplus
}
#endif
