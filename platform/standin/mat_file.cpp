// libmat stand-in: MATLAB's MAT-file library, which `mex` links every
// module against.  No module calls it, so it is empty: it is here so that
// a module linked as `mex` links it resolves against the stand-in alone.
