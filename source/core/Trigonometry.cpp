/*
 * Computes in double and rounds to float last, so differences between C libraries seldom reach the
 * result.
 */
#include "Trigonometry.h"

#include <cmath>

namespace fendrake {

float SineOf(double radians) noexcept { return static_cast<float>(std::sin(radians)); }
float CosineOf(double radians) noexcept { return static_cast<float>(std::cos(radians)); }
float TangentOf(double radians) noexcept { return static_cast<float>(std::tan(radians)); }

}  // namespace fendrake
