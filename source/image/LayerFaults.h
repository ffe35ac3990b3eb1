#pragma once
// What tests can ask of our image layer (not on Windows, where GDI+ is the
// platform's) inside a plug-in that links it statically and hides its symbols.
//
// Faults: while the environment variable FENDRAKE_IMAGE_FAULTS holds one of
// these words (several separated by commas), every matching call fails as if
// memory had run out. The layer reads the variable on each such call, a few
// per mask load, so a test sets it around the event it means and unsets it.
// Only where built with FENDRAKE_TEST_HOOKS; elsewhere the variable is not read.
//   alloc    - GdipAlloc yields null: no wrapper object, picture or context
//   raster   - a raster's pixels cannot be had: GdipCreateBitmapFromScan0
//              fails with OutOfMemory
//   lockbits - GdipBitmapLockBits fails with OutOfMemory
//
// Raster mappings: every raster of kRasterMapBytes or more has a mapping of
// its own, and these are the only memory of the process advised for huge
// pages, so /proc/self/smaps lists each with "hg" among its VmFlags (where
// the kernel has transparent huge pages). A test counts and sizes them there,
// which also catches a mapping that is only partly given back.

#include "ImageLimits.h"

#include <cstddef>

namespace fendrake::image {

inline constexpr char kFaultsVariable[] = "FENDRAKE_IMAGE_FAULTS";
inline constexpr std::size_t kRasterMapBytes = kHugePage;

}  // namespace fendrake::image
