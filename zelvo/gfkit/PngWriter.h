// A window's pixels written as a PNG file, quickly: what a scenario's shot or
// a test's snapshot needs is the same pixels as the usual writer gives (an
// opaque surface as RGB, one with any transparency as straight RGBA), not its
// smallest file. The fastest deflate level and no row filters, with bands of
// rows compressed side by side, take a small part of the usual time and, on
// flat interface pictures, give files about as big.
#pragma once

#include <cairo.h>

namespace gf {

// False when the surface could not be read or the file not written whole.
// Surfaces other than ARGB32 and RGB24 images go through
// Cairo's own writer.
bool WritePngFile(cairo_surface_t* surface, const char* path);

}  // namespace gf
