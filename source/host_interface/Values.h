#pragma once
// The host's plain value types. World units for positions, rotator units
// (65536 to a full turn) for rotations, pixels for canvas sizes.

#include <cstdint>

struct Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Rotator {
    std::int32_t pitch = 0;
    std::int32_t yaw = 0;
    std::int32_t roll = 0;
};

struct Vector2 {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct Vector2F {
    float x = 0.0f;
    float y = 0.0f;
};

// Channels on a 0 to 255 scale, as the plug-in gives them.
struct LinearColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};
