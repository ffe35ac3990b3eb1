#include "Geometry.h"

#include "Trigonometry.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace fendrake {
namespace {

// Half angle in radians per rotator unit. It is half a degree in radians divided
// by 182.0444, the rotator units per degree cut to four decimals (65536/360 is
// 182.04444...), which makes it three units in the last place above the nearest
// single to pi/65536 (bits 0x38490FDB). Kept bit for bit: the volume's planes, and
// so which strokes at its borders are drawn, depend on it. Written as a hex float,
// which every compiler reads exactly; the library of the web build has no bit_cast.
constexpr float kHalfRadiansPerRotatorUnit = 0x1.921FBCp-15f;

// pi/180 rounded to single.
constexpr float kRadiansPerDegree = 0x1.1DF46Ap-6f;

#if defined(__cpp_lib_bit_cast)
static_assert(std::bit_cast<std::uint32_t>(kHalfRadiansPerRotatorUnit) == 0x38490FDEu);
static_assert(std::bit_cast<std::uint32_t>(kRadiansPerDegree) == 0x3C8EFA35u);
#endif

// How far beyond the faces a crossing may lie and still count. A crossing lies
// on its own face only up to rounding, and one at an edge lies on two faces at
// once; one unit keeps those while refusing crossings far outside the volume.
constexpr float kCrossingMargin = 1.0f;

// The widened length of u x w above which a point is off the segment's line.
constexpr double kOffLineSine = 0.001;

// A denominator at least this large keeps every crossing finite for strokes
// within the range of a float's world.
constexpr float kSafeDenominator = 1e-20f;

// The rounding of a plane's sum at any point of a box against its value at
// the box's corners, for boxes within the float world of a field and camera.
constexpr float kBoxSlack = 1.0f;

constexpr std::size_t kPlaneCount = 6;

Vec3 Add(Vec3 a, Vec3 b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Subtract(Vec3 a, Vec3 b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(Vec3 v, float s) noexcept { return {v.x * s, v.y * s, v.z * s}; }
float Dot(Vec3 a, Vec3 b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(Vec3 u, Vec3 v) noexcept { return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x}; }

float Length(Vec3 v) noexcept { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// No guard against length 0: a zero vector becomes not-a-number, which then
// passes every test it reaches.
Vec3 Normalized(Vec3 v) noexcept {
    const float length = Length(v);
    return {v.x / length, v.y / length, v.z / length};
}

Vec3 NormalOf(const FrustumPlane& plane) noexcept { return {plane.x, plane.y, plane.z}; }

struct CameraAxes {
    Vec3 forward;
    Vec3 right;
    Vec3 up;
};

// The images of the unit axes under q v q*, without dividing by |q|^2; each is
// then scaled to unit length instead.
CameraAxes AxesOf(Quaternion q) noexcept {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const Vec3 forward{w * w + x * x - y * y - z * z, 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)};
    const Vec3 right{2.0f * (x * y - z * w), w * w - x * x + y * y - z * z, 2.0f * (y * z + x * w)};
    const Vec3 up{2.0f * (x * z + y * w), 2.0f * (y * z - x * w), w * w - x * x - y * y + z * z};
    return {Normalized(forward), Normalized(right), Normalized(up)};
}

// What every test of one segment shares, worked out once, so that the clip
// and the single queries form each result from the very same floats.
struct SegmentFacts {
    Vec3 along;      // end - start
    float length;    // |end - start|
    Vec3 direction;  // along scaled to unit length
};

SegmentFacts FactsOf(const Segment& segment) noexcept {
    SegmentFacts facts;
    facts.along = Subtract(segment.end, segment.start);
    facts.length = Length(facts.along);
    facts.direction = Normalized(facts.along);
    return facts;
}

float ParameterAlong(const Segment& segment, const SegmentFacts& facts, Vec3 point) noexcept {
    return Dot(facts.along, Subtract(point, segment.start)) / (facts.length * facts.length);
}

bool OnSegment(const Segment& segment, const SegmentFacts& facts, Vec3 point) noexcept {
    // Not a number when the point is the start itself; the comparisons below
    // then pass, so the start counts as on the segment. NOTE: the line test
    // looks from the start, so at coordinates in the thousands a point a tenth
    // of a unit from the start can fail it by rounding alone.
    const Vec3 towardsStart = Normalized(Subtract(segment.start, point));
    const double sine = static_cast<double>(Length(Cross(facts.direction, towardsStart)));
    if (sine > kOffLineSine) return false;
    const float t = ParameterAlong(segment, facts, point);
    if (t < 0.0f) return false;
    if (t > 1.0f) return false;
    return true;
}

bool Parallel(Vec3 sideNormal, const SegmentFacts& facts) noexcept {
    // A cosine that is not a number compares unequal, so such a plane is tried.
    return Dot(sideNormal, facts.direction) == 0.0f;
}

Vec3 Crossing(const FrustumPlane& plane, const Segment& segment, const SegmentFacts& facts) noexcept {
    const float t = (Dot(NormalOf(plane), segment.start) + plane.d) / Dot(facts.direction, NormalOf(plane));
    return Subtract(segment.start, Scale(facts.direction, t));
}

// The sum of a plane's side test for a point: written so that a sum that is
// not a number does not reject.
float PlaneSum(const ViewFrustum& frustum, std::size_t i, Vec3 point, float radius) noexcept {
    const Vec3& n = frustum.sideNormals[i];
    return n.x * point.x + n.y * point.y + n.z * point.z + frustum.planes[i].d + radius;
}

// The first plane that rejects the point with radius 0, or kPlaneCount.
std::size_t FirstRejecting(const ViewFrustum& frustum, Vec3 point) noexcept {
    for (std::size_t i = 0; i < kPlaneCount; ++i)
        if (PlaneSum(frustum, i, point, 0.0f) <= 0.0f) return i;
    return kPlaneCount;
}

// How far beyond a face both ends of a segment must lie for no crossing of it
// to count: a crossing that passes the on-segment test lies within 0.0011 of
// the segment's length of the segment, so it is still more than the crossing
// margin beyond that face, and the margin test refuses it. With room to spare
// for the rounding of the sums, the margin and the line test's tolerance.
float FarBeyond(const SegmentFacts& facts) noexcept { return -(2.0f * kCrossingMargin + 0.002f * facts.length); }

// Whether every crossing of a segment in this direction comes out finite:
// crossings that could be infinite or not a number are left to the full test.
bool CrossingsFinite(const ViewFrustum& frustum, const SegmentFacts& facts) noexcept {
    if (!std::isfinite(facts.length) || !(facts.length > 0.0f)) return false;
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
        if (Parallel(frustum.sideNormals[i], facts)) continue;  // never used
        if (!(std::fabs(Dot(facts.direction, NormalOf(frustum.planes[i]))) >= kSafeDenominator)) return false;
    }
    return true;
}

// Whether no plane can be collected for a segment with both ends outside,
// decided without working out the crossings: both ends lie far beyond one face.
bool ProvablyOutOfView(const ViewFrustum& frustum, const Segment& segment, const SegmentFacts& facts) noexcept {
    if (!CrossingsFinite(frustum, facts)) return false;
    const float beyond = FarBeyond(facts);
    for (const std::size_t face : {FirstRejecting(frustum, segment.start), FirstRejecting(frustum, segment.end)}) {
        if (face == kPlaneCount) return false;
        if (PlaneSum(frustum, face, segment.start, 0.0f) <= beyond &&
            PlaneSum(frustum, face, segment.end, 0.0f) <= beyond)
            return true;
    }
    return false;
}

}  // namespace

// --- Segment -----------------------------------------------------------------------

float Segment::ParameterOf(Vec3 point) const noexcept { return ParameterAlong(*this, FactsOf(*this), point); }

bool Segment::HasPoint(Vec3 point) const noexcept { return OnSegment(*this, FactsOf(*this), point); }

// --- Quaternion --------------------------------------------------------------------

Quaternion Quaternion::FromRotator(Rotation rotation) noexcept {
    const float pitch = static_cast<float>(rotation.pitch) * kHalfRadiansPerRotatorUnit;
    const float yaw = static_cast<float>(rotation.yaw) * kHalfRadiansPerRotatorUnit;
    const float roll = static_cast<float>(rotation.roll) * kHalfRadiansPerRotatorUnit;
    const float sp = SineOf(pitch), cp = CosineOf(pitch);
    const float sy = SineOf(yaw), cy = CosineOf(yaw);
    const float sr = SineOf(roll), cr = CosineOf(roll);
    Quaternion result;
    result.x = cr * sp * sy - sr * cp * cy;
    result.y = -cr * sp * cy - sr * cp * sy;
    result.z = cr * cp * sy - sr * sp * cy;
    result.w = cr * cp * cy + sr * sp * sy;
    return result;
}

// --- FrustumPlane ------------------------------------------------------------------

FrustumPlane FrustumPlane::FromPoints(Vec3 a, Vec3 b, Vec3 c) noexcept {
    const Vec3 n = Cross(Subtract(a, b), Subtract(c, b));
    const float length = Length(n);
    FrustumPlane result;
    result.x = n.x / length;
    result.y = n.y / length;
    result.z = n.z / length;
    result.d = -Dot(n, b) / length;
    return result;
}

bool FrustumPlane::IsParallelTo(const Segment& segment) const noexcept {
    return Parallel(Normalized(NormalOf(*this)), FactsOf(segment));
}

Vec3 FrustumPlane::Intersect(const Segment& segment) const noexcept {
    return Crossing(*this, segment, FactsOf(segment));
}

// --- ViewFrustum -------------------------------------------------------------------

ViewFrustum::ViewFrustum(float aspect, Quaternion rotation, Vec3 location, float fov, float nearDistance,
                         float farDistance) noexcept {
    const CameraAxes axes = AxesOf(rotation);
    // Width of the view per unit of distance: fov spans the picture's width.
    const float spread = 2.0f * TangentOf(fov * 0.5f * kRadiansPerDegree);

    const float distances[] = {farDistance, nearDistance};
    std::size_t next = 0;
    for (const float distance : distances) {
        const float width = spread * distance;
        const float height = width / aspect;
        const Vec3 centre = Add(location, Scale(axes.forward, distance));
        const Vec3 halfUp = Scale(axes.up, height * 0.5f);
        const Vec3 halfRight = Scale(axes.right, width * 0.5f);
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
        sideNormals[i] = Normalized(NormalOf(planes[i]));
    }
}

bool ViewFrustum::Contains(Vec3 point, float radius) const noexcept {
    for (std::size_t i = 0; i < kPlaneCount; ++i)
        // A degenerate plane cannot tell the sides apart, so it must not hide
        // anything, and the remaining planes still decide.
        if (PlaneSum(*this, i, point, radius) <= 0.0f) return false;
    return true;
}

// --- Clipping ----------------------------------------------------------------------

std::optional<Segment> Clip(const Segment& segment, const ViewFrustum& frustum) noexcept {
    const bool startIn = frustum.Contains(segment.start, 0.0f);
    const bool endIn = frustum.Contains(segment.end, 0.0f);
    if (startIn && endIn) return segment;

    const SegmentFacts facts = FactsOf(segment);
    if (!startIn && !endIn && ProvablyOutOfView(frustum, segment, facts)) return std::nullopt;

    // Indices of the faces the segment crosses, in plane order.
    std::array<std::size_t, kPlaneCount> crossed{};
    std::size_t crossedCount = 0;
    for (std::size_t i = 0; i < kPlaneCount; ++i) {
        if (Parallel(frustum.sideNormals[i], facts)) continue;
        const Vec3 crossing = Crossing(frustum.planes[i], segment, facts);
        if (!frustum.Contains(crossing, kCrossingMargin)) continue;
        if (!OnSegment(segment, facts, crossing)) continue;
        crossed[crossedCount++] = i;
    }
    if (crossedCount == 0) return std::nullopt;

    Segment clipped = segment;
    const Vec3 first = Crossing(frustum.planes[crossed[0]], segment, facts);
    if (startIn) {
        clipped.end = first;
    } else if (endIn) {
        clipped.start = first;
    } else {
        // Both ends outside: a segment that enters must also leave.
        if (crossedCount < 2) return std::nullopt;
        const Vec3 second = Crossing(frustum.planes[crossed[1]], segment, facts);
        // Each end moves to the nearer crossing, measured from this segment's
        // own ends; ties and distances that are not numbers pick the second.
        const Vec3 start = segment.start, end = segment.end;
        clipped.start = Length(Subtract(start, first)) < Length(Subtract(start, second)) ? first : second;
        clipped.end = Length(Subtract(end, first)) < Length(Subtract(end, second)) ? first : second;
    }
    return clipped;
}

namespace {

// The corners of a box; a box flat in z has only four.
template <typename F>
bool AllCorners(Vec3 low, Vec3 high, F&& test) noexcept {
    const int corners = low.z == high.z ? 4 : 8;
    for (int corner = 0; corner < corners; ++corner)
        if (!test(Vec3{corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z}))
            return false;
    return true;
}

}  // namespace

BoxJudge::BoxJudge(const ViewFrustum& frustum, const Segment& sample) noexcept : frustum_(&frustum) {
    const SegmentFacts facts = FactsOf(sample);
    crossingsFinite_ = CrossingsFinite(frustum, facts);
    // Every end in the box then lies far beyond the face, as ProvablyOutOfView
    // asks; should it look at another face first, the full test still refuses
    // every crossing for the same reason.
    beyond_ = FarBeyond(facts) - kBoxSlack;
}

bool BoxJudge::ClipsAway(Vec3 low, Vec3 high) const noexcept {
    if (!crossingsFinite_) return false;
    for (std::size_t i = 0; i < kPlaneCount; ++i)
        if (AllCorners(low, high, [&](Vec3 p) { return PlaneSum(*frustum_, i, p, 0.0f) <= beyond_; })) return true;
    return false;
}

bool BoxJudge::Contains(Vec3 low, Vec3 high) const noexcept {
    // Every corner well inside every face puts every point of the box inside
    // it, rounding and all; a sum that is not a number leaves it to the clip.
    for (std::size_t i = 0; i < kPlaneCount; ++i)
        if (!AllCorners(low, high, [&](Vec3 p) { return PlaneSum(*frustum_, i, p, 0.0f) > kBoxSlack; })) return false;
    return true;
}

}  // namespace fendrake
