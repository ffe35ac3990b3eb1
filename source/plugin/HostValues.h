#pragma once
// The host's value types as the core's, at the plug-in's edge.

#include "Values.h"
#include "WorldValues.h"

inline fendrake::Vec3 ToCore(Vector v) noexcept { return {v.x, v.y, v.z}; }
inline fendrake::Rotation ToCore(Rotator r) noexcept { return {r.pitch, r.yaw, r.roll}; }
