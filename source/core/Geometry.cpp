#include "Geometry.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Half angle in radians per rotator unit. It is half a degree in radians divided
// by 182.0444, the rotator units per degree cut to four decimals (65536/360 is
// 182.04444...), which makes it three units in the last place above the nearest
// single to pi/65536 (bits 0x38490FDB). Kept bit for bit: the volume's planes, and
// so which strokes at its borders are drawn, depend on it.
const float kHalfRadiansPerRotatorUnit = std::bit_cast<float>(std::uint32_t{0x38490FDEu});

// pi/180 rounded to single.
const float kRadiansPerDegree = std::bit_cast<float>(std::uint32_t{0x3C8EFA35u});

// How far beyond the faces a crossing may lie and still count. A crossing lies
// on its own face only up to rounding, and one at an edge lies on two faces at
// once; one unit keeps those while refusing crossings far outside the volume.
constexpr float kCrossingMargin = 1.0f;

// The widened length of u x w above which a point is off the segment's line.
constexpr double kOffLineSine = 0.001;

constexpr std::size_t kPlaneCount = 6;

Vector Add(Vector a, Vector b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector Subtract(Vector a, Vector b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector Scale(Vector v, float s) noexcept { return {v.x * s, v.y * s, v.z * s}; }
float Dot(Vector a, Vector b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector Cross(Vector u, Vector v) noexcept {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

float Length(Vector v) noexcept { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// No guard against length 0: a zero vector becomes not-a-number, which then
// passes every test it reaches.
Vector Normalized(Vector v) noexcept {
    const float length = Length(v);
    return {v.x / length, v.y / length, v.z / length};
}

struct CameraAxes {
    Vector forward;
    Vector right;
    Vector up;
};

// The images of the unit axes under q v q*, without dividing by |q|^2; each is
// then scaled to unit length instead.
CameraAxes AxesOf(Quaternion q) noexcept {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const Vector forward{w * w + x * x - y * y - z * z, 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)};
    const Vector right{2.0f * (x * y - z * w), w * w - x * x + y * y - z * z, 2.0f * (y * z + x * w)};
    const Vector up{2.0f * (x * z + y * w), 2.0f * (y * z - x * w), w * w - x * x - y * y + z * z};
    return {Normalized(forward), Normalized(right), Normalized(up)};
}

}  // namespace

// --- Quaternion -------------------------------------------------------------------

Quaternion Quaternion::FromRotator(Rotator rotation) noexcept {
    const float pitch = static_cast<float>(rotation.pitch) * kHalfRadiansPerRotatorUnit;
    const float yaw = static_cast<float>(rotation.yaw) * kHalfRadiansPerRotatorUnit;
    const float roll = static_cast<float>(rotation.roll) * kHalfRadiansPerRotatorUnit;
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    const float sy = std::sin(yaw), cy = std::cos(yaw);
    const float sr = std::sin(roll), cr = std::cos(roll);
    Quaternion result;
    result.x = cr * sp * sy - sr * cp * cy;
    result.y = -cr * sp * cy - sr * cp * sy;
    result.z = cr * cp * sy - sr * sp * cy;
    result.w = cr * cp * cy + sr * sp * sy;
    return result;
}

// --- FrustumPlane -----------------------------------------------------------------

FrustumPlane FrustumPlane::FromPoints(Vector a, Vector b, Vector c) noexcept {
    const Vector n = Cross(Subtract(a, b), Subtract(c, b));
    const float length = Length(n);
    FrustumPlane result;
    result.x = n.x / length;
    result.y = n.y / length;
    result.z = n.z / length;
    result.d = -Dot(n, b) / length;
    return result;
}

bool FrustumPlane::IsParallelTo(const WorldSegment& segment) const noexcept {
    const Vector normal = Normalized({x, y, z});
    const Vector direction = Normalized(Subtract(segment.end, segment.start));
    // A cosine that is not a number compares unequal, so such a plane is tried.
    return Dot(normal, direction) == 0.0f;
}

Vector FrustumPlane::Intersect(const WorldSegment& segment) const noexcept {
    const Vector direction = Normalized(Subtract(segment.end, segment.start));
    const Vector normal{x, y, z};
    const float t = (Dot(normal, segment.start) + d) / Dot(direction, normal);
    return Subtract(segment.start, Scale(direction, t));
}

// --- ViewFrustum ------------------------------------------------------------------

ViewFrustum::ViewFrustum(CanvasWrapper canvas, Quaternion rotation, Vector location, float fov,
                         float nearDistance, float farDistance) {
    const CameraAxes axes = AxesOf(rotation);
    const Vector2 size = canvas.GetSize();
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    // Width of the view per unit of distance: fov spans the picture's width.
    const float spread = 2.0f * std::tan(fov * 0.5f * kRadiansPerDegree);

    const float distances[] = {farDistance, nearDistance};
    std::size_t next = 0;
    for (const float distance : distances) {
        const float width = spread * distance;
        const float height = width / aspect;
        const Vector centre = Add(location, Scale(axes.forward, distance));
        const Vector halfUp = Scale(axes.up, height * 0.5f);
        const Vector halfRight = Scale(axes.right, width * 0.5f);
        corners[next++] = Subtract(Add(centre, halfUp), halfRight);       // top-left
        corners[next++] = Add(Add(centre, halfUp), halfRight);            // top-right
        corners[next++] = Add(Subtract(centre, halfUp), halfRight);       // bottom-right
        corners[next++] = Subtract(Subtract(centre, halfUp), halfRight);  // bottom-left
    }

    // Corner triples chosen so that every normal points into the volume.
    constexpr std::size_t kFaceCorners[kPlaneCount][3] = {
        {0, 1, 4},  // top
        {2, 3, 6},  // bottom
        {0, 4, 3},  // left
        {5, 1, 6},  // right
        {4, 5, 7},  // near
        {1, 0, 2},  // far
    };
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
        const auto& face = kFaceCorners[i];
        planes[i] = FrustumPlane::FromPoints(corners[face[0]], corners[face[1]], corners[face[2]]);
        unitNormals[i] = Normalized({planes[i].x, planes[i].y, planes[i].z});
    }
}

bool ViewFrustum::Contains(Vector point, float radius) const noexcept {
    for (const FrustumPlane& plane : planes) {
        const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
        const float sum = (plane.x / length) * point.x + (plane.y / length) * point.y +
                          (plane.z / length) * point.z + plane.d + radius;
        // Written so that a sum that is not a number does not reject: a
        // degenerate plane cannot tell the sides apart, so it must not hide
        // anything, and the remaining planes still decide.
        if (sum <= 0.0f) return false;
    }
    return true;
}

// --- WorldSegment -----------------------------------------------------------------

void WorldSegment::Draw(CanvasWrapper canvas) const {
    const Vector2F projectedStart = canvas.ProjectF(start);
    const Vector2F projectedEnd = canvas.ProjectF(end);
    // The two-point call is the host's thin line; any other width, including
    // one that is not a number, goes to the host as given.
    if (thickness == 1.0f)
        canvas.DrawLine(projectedStart, projectedEnd);
    else
        canvas.DrawLine(projectedStart, projectedEnd, thickness);
}

float WorldSegment::ParameterOf(Vector point) const noexcept {
    const Vector along = Subtract(end, start);
    const float length = Length(along);
    return Dot(along, Subtract(point, start)) / (length * length);
}

bool WorldSegment::HasPoint(Vector point) const noexcept {
    const Vector direction = Normalized(Subtract(end, start));
    // Not a number when the point is the start itself; the comparisons below
    // then pass, so the start counts as on the segment. NOTE: the line test
    // looks from the start, so at coordinates in the thousands a point a tenth
    // of a unit from the start can fail it by rounding alone.
    const Vector towardsStart = Normalized(Subtract(start, point));
    const double sine = static_cast<double>(Length(Cross(direction, towardsStart)));
    if (sine > kOffLineSine) return false;
    const float t = ParameterOf(point);
    if (t < 0.0f) return false;
    if (t > 1.0f) return false;
    return true;
}

namespace {

// What every plane test of one stroke shares, worked out once per stroke with
// the very operations the single tests use, so that each result is the same
// float as theirs.
struct StrokeFacts {
    Vector along;      // end - start
    float length;      // |end - start|
    Vector direction;  // along scaled to unit length
};

// The sum of a plane's test for a point: (x/len)·p + d + radius, as Contains
// forms it, with the normal's unit form taken from the volume.
float PlaneSum(Vector unitNormal, const FrustumPlane& plane, Vector point, float radius) noexcept {
    return unitNormal.x * point.x + unitNormal.y * point.y + unitNormal.z * point.z + plane.d + radius;
}

bool InVolume(const ViewFrustum& frustum, Vector point, float radius) noexcept {
    for (std::size_t i = 0; i < kPlaneCount; ++i)
        if (PlaneSum(frustum.unitNormals[i], frustum.planes[i], point, radius) <= 0.0f) return false;
    return true;
}

// The first plane that rejects the point with radius 0, or kPlaneCount.
std::size_t FirstRejecting(const ViewFrustum& frustum, Vector point) noexcept {
    for (std::size_t i = 0; i < kPlaneCount; ++i)
        if (PlaneSum(frustum.unitNormals[i], frustum.planes[i], point, 0.0f) <= 0.0f) return i;
    return kPlaneCount;
}

bool OnSegment(const WorldSegment& segment, const StrokeFacts& facts, Vector point) noexcept {
    const Vector towardsStart = Normalized(Subtract(segment.start, point));
    const double sine = static_cast<double>(Length(Cross(facts.direction, towardsStart)));
    if (sine > kOffLineSine) return false;
    const float t = Dot(facts.along, Subtract(point, segment.start)) / (facts.length * facts.length);
    if (t < 0.0f) return false;
    if (t > 1.0f) return false;
    return true;
}

Vector Crossing(const FrustumPlane& plane, const WorldSegment& segment, const StrokeFacts& facts) noexcept {
    const Vector normal{plane.x, plane.y, plane.z};
    const float t = (Dot(normal, segment.start) + plane.d) / Dot(facts.direction, normal);
    return Subtract(segment.start, Scale(facts.direction, t));
}

// A denominator at least this large keeps every crossing finite for strokes
// within the range of a float's world.
constexpr float kSafeDenominator = 1e-20f;

// Whether no plane can be collected for a stroke with both ends outside,
// decided without working out the crossings. It holds when both ends lie well
// beyond one face: a crossing that passes the on-segment test lies within
// 0.0011 of the stroke's length of the stroke, so it is still more than the
// crossing margin beyond that face, and the margin test refuses it. Crossings
// that could come out infinite or not a number are left to the full test.
bool ProvablyOutOfView(const ViewFrustum& frustum, const WorldSegment& segment, const StrokeFacts& facts) noexcept {
    if (!std::isfinite(facts.length) || !(facts.length > 0.0f)) return false;
    // Rounding of the sums, the margin and the line test's tolerance, with room to spare.
    const float beyond = -(2.0f * kCrossingMargin + 0.002f * facts.length);
    bool farBeyondOneFace = false;
    for (const std::size_t face : {FirstRejecting(frustum, segment.start), FirstRejecting(frustum, segment.end)}) {
        if (face == kPlaneCount) return false;
        const Vector& n = frustum.unitNormals[face];
        const FrustumPlane& plane = frustum.planes[face];
        if (PlaneSum(n, plane, segment.start, 0.0f) <= beyond && PlaneSum(n, plane, segment.end, 0.0f) <= beyond) {
            farBeyondOneFace = true;
            break;
        }
    }
    if (!farBeyondOneFace) return false;
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
        const FrustumPlane& plane = frustum.planes[i];
        if (Dot(frustum.unitNormals[i], facts.direction) == 0.0f) continue;  // parallel: never used
        if (!(std::fabs(Dot(facts.direction, Vector{plane.x, plane.y, plane.z})) >= kSafeDenominator)) return false;
    }
    return true;
}

}  // namespace

void WorldSegment::DrawClipped(CanvasWrapper canvas, const ViewFrustum& frustum) const {
    const bool startIn = InVolume(frustum, start, 0.0f);
    const bool endIn = InVolume(frustum, end, 0.0f);
    if (startIn && endIn) {
        Draw(canvas);
        return;
    }

    StrokeFacts facts;
    facts.along = Subtract(end, start);
    facts.length = Length(facts.along);
    facts.direction = Normalized(facts.along);
    if (!startIn && !endIn && ProvablyOutOfView(frustum, *this, facts)) return;

    // Indices of the faces the stroke crosses, in plane order.
    std::array<std::size_t, kPlaneCount> crossed{};
    std::size_t crossedCount = 0;
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
        const FrustumPlane& plane = frustum.planes[i];
        if (Dot(frustum.unitNormals[i], facts.direction) == 0.0f) continue;  // parallel to the stroke
        const Vector crossing = Crossing(plane, *this, facts);
        if (!InVolume(frustum, crossing, kCrossingMargin)) continue;
        if (!OnSegment(*this, facts, crossing)) continue;
        crossed[crossedCount++] = i;
    }
    if (crossedCount == 0) return;

    WorldSegment clipped = *this;
    const Vector first = Crossing(frustum.planes[crossed[0]], *this, facts);
    if (startIn) {
        clipped.end = first;
    } else if (endIn) {
        clipped.start = first;
    } else {
        // Both ends outside: a stroke that enters must also leave.
        if (crossedCount < 2) return;
        const Vector second = Crossing(frustum.planes[crossed[1]], *this, facts);
        // Each end moves to the nearer crossing, measured from this stroke's
        // own ends; ties and distances that are not numbers pick the second.
        clipped.start = Length(Subtract(start, first)) < Length(Subtract(start, second)) ? first : second;
        clipped.end = Length(Subtract(end, first)) < Length(Subtract(end, second)) ? first : second;
    }
    clipped.Draw(canvas);
}
