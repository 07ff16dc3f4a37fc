// Up-front checks of a gateway's arguments.  Every check that fails raises
// an error in the host with the identifier "<module>:<mnemonic>" and a
// message that names the argument, what was expected and what was given;
// none of them returns in that case.  Inputs are numbered from 1, as the
// caller sees them.
//
// Mnemonics: nrhs, nlhs, notDouble, complex, sparse, tooFewElements,
// notFinite, tooLarge.
#pragma once

#include <stddef.h>

#include "platform/mex_api.h"

// At least minInputs inputs and at most maxOutputs outputs.  usage names
// the inputs, e.g. "state, masses, lengths, inertias, g, damping".
void checkArgumentCounts(const char* module, int nlhs, int maxOutputs, int nrhs,
                         int minInputs, const char* usage);

// Input `position` must be a real, non-sparse double array holding at least
// minElements values; returns its data.
const double* realDoubleInput(const char* module, const mxArray* const prhs[],
                              int position, const char* role, size_t minElements);

// Input `position` must be a real, non-sparse double array holding at least
// one value; returns its first element (as mxGetScalar reads it).
double realScalarInput(const char* module, const mxArray* const prhs[], int position,
                       const char* role);

// As realScalarInput, truncated towards zero to a 32-bit signed integer
// (7.9 gives 7, -0.5 gives 0).  A NaN or infinite value raises notFinite; a
// truncated value outside the 32-bit signed range raises tooLarge.
int truncatedIntInput(const char* module, const mxArray* const prhs[], int position,
                      const char* role);

// Row or column count of input `position` as a 32-bit signed integer; a
// count beyond 2^31 - 1 raises tooLarge.  The input's type is not looked at.
int inputRows(const char* module, const mxArray* const prhs[], int position,
              const char* role);
int inputColumns(const char* module, const mxArray* const prhs[], int position,
                 const char* role);

// Input `position` must be a real, non-sparse double array with at most
// maxColumns columns; a wider one raises tooLarge, with `limit` saying what
// the bound protects.  Returns the column count.
size_t realDoubleColumnCount(const char* module, const mxArray* const prhs[],
                             int position, const char* role, size_t maxColumns,
                             const char* limit);

// Input `position` must be a real, non-sparse double array holding at least
// perColumn values for each of the `columns` columns of input `columnsPosition`;
// returns its data.
const double* realDoubleInputPerColumn(const char* module, const mxArray* const prhs[],
                                       int position, const char* role, size_t perColumn,
                                       int columnsPosition, size_t columns);

// Raises "<module>:<mnemonic>" with a formatted message.
[[noreturn]] void raiseError(const char* module, const char* mnemonic,
                             const char* format, ...)
    __attribute__((format(printf, 3, 4)));
