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
//
// Only the ViewFrustum constructor (for the canvas size) and the two drawing
// operations touch the host's canvas; they are not noexcept because the host's
// canvas operations are not.

#include "Values.h"
#include "Wrappers.h"

#include <array>

struct WorldSegment;

// A rotation as a quaternion (x, y, z, w). Never normalised after it is made.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // The rotation of a camera with this rotator (pitch up, yaw right, roll).
    static Quaternion FromRotator(Rotator rotation) noexcept;
};

// A plane as unit normal (x, y, z) and offset d, in world units.
struct FrustumPlane {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float d = 0.0f;

    // The plane through a, b and c with normal (a - b) x (c - b), scaled to
    // unit length. Collinear points give not-a-number.
    static FrustumPlane FromPoints(Vector a, Vector b, Vector c) noexcept;
    // True only when the segment's direction is exactly perpendicular to the normal.
    bool IsParallelTo(const WorldSegment& segment) const noexcept;
    // Where the segment's infinite line meets the plane.
    Vector Intersect(const WorldSegment& segment) const noexcept;
};

// A camera's view volume: a truncated pyramid between a near and a far distance.
struct ViewFrustum {
    // Far top-left, top-right, bottom-right, bottom-left; then the same at near.
    std::array<Vector, 8> corners;
    // Top, bottom, left, right, near, far; each normal points inwards.
    std::array<FrustumPlane, 6> planes;
    // The planes' normals scaled to unit length, worked out once for all the
    // strokes of a frame. The volume is never changed after it is built.
    std::array<Vector, 6> unitNormals;

    // fov: horizontal opening in degrees; the canvas only gives the aspect ratio.
    ViewFrustum(CanvasWrapper canvas, Quaternion rotation, Vector location, float fov,
                float nearDistance, float farDistance);

    // Whether the point lies inside, with every face moved `radius` outwards;
    // a point exactly on a face (radius 0) is outside.
    bool Contains(Vector point, float radius) const noexcept;
};

// A straight stroke in the world, drawn on the canvas as a line `thickness` wide.
struct WorldSegment {
    Vector start;
    Vector end;
    float thickness = 1.0f;  // 1: the host's thin line

    // Projects both ends and draws the line between them in the current colour.
    void Draw(CanvasWrapper canvas) const;
    // Draws only the part inside the volume (its ends within one unit of the
    // faces), or nothing when no such part is found.
    void DrawClipped(CanvasWrapper canvas, const ViewFrustum& frustum) const;
    // Whether a point of the segment's line lies between the ends (inclusive).
    bool HasPoint(Vector point) const noexcept;
    // Where the point's projection on the line falls: 0 at start, 1 at end.
    float ParameterOf(Vector point) const noexcept;
};
