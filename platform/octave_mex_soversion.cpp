// Octave 11 and later load a MEX file only if it records the SOVERSION of
// the MEX interface library (liboctmex) it was linked with, as mkoctfile's
// own stub does; the build defines OCTAVE_MEX_SOVERSION where there is one.
#if defined(OCTAVE_MEX_SOVERSION)
extern "C" {
extern const int __octave_mex_soversion__;
const int __octave_mex_soversion__ = OCTAVE_MEX_SOVERSION;
}
#endif
