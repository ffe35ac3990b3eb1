#pragma once
// View-volume geometry for the debug overlay.
//
// Conventions, for everything below:
// - Positions and lengths in world units; x forward, y right, z up.
// - Rotations in rotator units, 65536 to a full turn.
// - A plane (x, y, z, d) holds the points p with x*p.x + y*p.y + z*p.z + d = 0;
//   for the planes of a view volume the positive side is the inside.
// - Single precision throughout, each formula evaluated step by step in the
//   order written (the library is built without fused multiply-add).
// - A value that is not a number never rejects: a test whose comparison
//   involves one lets the point or stroke through.
// Nothing here fails or touches anything but its arguments.

#include "WorldValues.h"

#include <array>
#include <optional>

namespace fendrake {

// A straight stroke in the world.
struct Segment {
    Vec3 start;
    Vec3 end;

    // Whether a point of the segment's line lies between the ends (inclusive).
    bool HasPoint(Vec3 point) const noexcept;
    // Where the point's projection on the line falls: 0 at start, 1 at end.
    float ParameterOf(Vec3 point) const noexcept;
};

// A rotation as a quaternion (x, y, z, w). Never normalised after it is made.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // The rotation of a camera with this rotator.
    static Quaternion FromRotator(Rotation rotation) noexcept;
};

// A plane as unit normal (x, y, z) and offset d, in world units.
struct FrustumPlane {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float d = 0.0f;

    // The plane through a, b and c with normal (a - b) x (c - b), scaled to
    // unit length. Collinear points give not-a-number.
    static FrustumPlane FromPoints(Vec3 a, Vec3 b, Vec3 c) noexcept;
    // True only when the segment's direction is exactly perpendicular to the normal.
    bool IsParallelTo(const Segment& segment) const noexcept;
    // Where the segment's infinite line meets the plane.
    Vec3 Intersect(const Segment& segment) const noexcept;
};

// A camera's view volume: a truncated pyramid between a near and a far distance.
struct ViewFrustum {
    // Far top-left, top-right, bottom-right, bottom-left; then the same at near.
    std::array<Vec3, 8> corners;
    // Top, bottom, left, right, near, far; each normal points inwards.
    std::array<FrustumPlane, 6> planes;
    // NOTE: each plane's normal scaled to unit length once more. The side
    // tests use these, the crossings the normals as built; the two differ in
    // the last place, and which strokes at the border are drawn depends on it.
    std::array<Vec3, 6> sideNormals;

    ViewFrustum() noexcept = default;
    // aspect: width over height of the picture; fov: horizontal opening in degrees.
    ViewFrustum(float aspect, Quaternion rotation, Vec3 location, float fov, float nearDistance,
                float farDistance) noexcept;

    // Whether the point lies inside, with every face moved `radius` outwards;
    // a point exactly on a face (radius 0) is outside.
    bool Contains(Vec3 point, float radius) const noexcept;
};

// The part of the segment inside the volume (its ends within one unit of the
// faces), or none when no such part is found. A segment wholly inside comes
// back unchanged.
std::optional<Segment> Clip(const Segment& segment, const ViewFrustum& frustum) noexcept;

// Box tests for segments that all share one direction and length (those of
// `sample`), with the work the tests share done once. A box [low, high] holds
// the segments' ends.
class BoxJudge {
public:
    BoxJudge(const ViewFrustum& frustum, const Segment& sample) noexcept;

    // Whether Clip finds nothing for every such segment with both ends in the
    // box: the box lies well beyond one face. False when that cannot be shown
    // cheaply.
    bool ClipsAway(Vec3 low, Vec3 high) const noexcept;
    // Whether every point of the box lies inside the volume, so that Clip
    // keeps every segment in it whole. False when that cannot be shown cheaply.
    bool Contains(Vec3 low, Vec3 high) const noexcept;

private:
    const ViewFrustum* frustum_;
    bool crossingsFinite_;  // no crossing of such a segment can be infinite
    float beyond_;          // how far beyond a face both ends must lie
};

}  // namespace fendrake
