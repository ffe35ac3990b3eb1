#pragma once

#include <string>

namespace fendrake::fields {

// The one writer of a number as text, for every file and message we write:
// the fewest significant digits that read back as the same value, the nearest
// of those, laid out as the shorter of plain and exponent form (plain on a
// tie), as "1.5", "0.001", "1e+05" or "-2.5e-07". A whole number written plain
// is its exact value. The digits come from the same code on every platform,
// the browser's included, so a float or double gives the same bytes
// everywhere. Not a number and the infinities are "null", as in JSON.
std::string ShortestText(double value);
std::string ShortestText(float value);

// A number as a zones file holds it: a whole number as an integer ("256", not
// "256.0" nor "2.56e+02"), any other by ShortestText.
std::string NumberText(double value);

}  // namespace fendrake::fields
