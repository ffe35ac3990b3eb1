#pragma once
// The sines, cosines and tangents that the overlay and the stand-in's camera
// take, in one place. Each C library computes its own float sine with its own
// error, so Linux, Windows and the editor's module would disagree in the last
// bit now and then, and so would the strokes drawn from them. The double
// functions are within an ulp of a double everywhere, and rounding to float
// lands on the same float unless the true value lies within that ulp of a
// rounding boundary: one angle in hundreds of millions.

namespace fendrake {

// The sine of an angle in radians, as a float.
float SineOf(double radians) noexcept;
float CosineOf(double radians) noexcept;
float TangentOf(double radians) noexcept;

}  // namespace fendrake
