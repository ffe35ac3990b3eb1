#pragma once
// The core's plain value types: world units for positions, rotator units
// (65536 to a full turn) for rotations. They zero-initialise and carry no
// behaviour; the host's own types are converted at the plug-in's edge.

#include <cstdint>

namespace fendrake {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Pitch turns the view up, yaw to the right, roll tips the right axis down.
struct Rotation {
    std::int32_t pitch = 0;
    std::int32_t yaw = 0;
    std::int32_t roll = 0;
};

}  // namespace fendrake
