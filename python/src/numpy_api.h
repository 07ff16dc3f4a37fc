// NumPy's C API, shared by the extension's sources: module.cpp imports it
// (PENDULUM_CHAIN_IMPORT_NUMPY), the others use the same table.
#pragma once

#define PY_ARRAY_UNIQUE_SYMBOL pendulum_chain_numpy_api
#ifndef PENDULUM_CHAIN_IMPORT_NUMPY
#define NO_IMPORT_ARRAY
#endif
#include <Python.h>
#include <numpy/arrayobject.h>
