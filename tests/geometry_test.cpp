// The overlay's geometry: camera rotations, the view volume and its point test,
// and strokes clipped to the volume before they reach the host's projection.

#include "Geometry.h"
#include "OverlayGrid.h"
#include "World.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

void PrintTo(const Vector& v, std::ostream* os) {
    *os << std::setprecision(9) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace fendrake {

void PrintTo(const Vec3& v, std::ostream* os) {
    *os << std::setprecision(9) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << std::setprecision(9) << "(x " << q.x << ", y " << q.y << ", z " << q.z << ", w " << q.w << ")";
}

void PrintTo(const FrustumPlane& p, std::ostream* os) {
    *os << std::setprecision(9) << "(" << p.x << ", " << p.y << ", " << p.z << "; d " << p.d << ")";
}

}  // namespace fendrake

namespace {

using fendrake::Clip;
using fendrake::FrustumPlane;
using fendrake::Quaternion;
using fendrake::Segment;
using fendrake::Vec3;
using fendrake::ViewFrustum;

// The stand-in host's camera and canvas speak the host's types.
Vec3 ToCore(Vector v) { return {v.x, v.y, v.z}; }
Vector ToHost(Vec3 v) { return {v.x, v.y, v.z}; }
fendrake::Rotation ToCore(Rotator r) { return {r.pitch, r.yaw, r.roll}; }

using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;
using testing::PrintToString;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Components of unit vectors and quaternions: single precision holds them to
// about 1e-7; the slack covers a few roundings in the formulas.
constexpr float kUnitTolerance = 1e-5f;
// Points and plane offsets up to 20000 units from the camera, where singles
// are 0.002 apart.
constexpr float kWorldTolerance = 0.01f;
// The canvas flags a projected point beyond this many units outside the
// volume: the one-unit reach of a crossing plus rounding between the volume
// built in single precision and the canvas's own in double.
constexpr double kOutsideTolerance = 1.01;

// The worked example: camera at the origin looking along +x.
constexpr int kCanvasWidth = 1920;
constexpr int kCanvasHeight = 1080;
constexpr float kExampleFov = 90.0f;
constexpr float kNearDistance = 50.0f;
constexpr float kFarDistance = 20000.0f;

const sim::Camera kExampleCamera{Vector{}, Rotator{}, kExampleFov};
const float kAspect = float(kCanvasWidth) / float(kCanvasHeight);

// The top and bottom faces rise 0.5625 (= 1080/1920) per unit forward, so
// their normals are (9, 0, -+16) scaled to unit length.
const float kSlopeScale = 1.0f / std::sqrt(337.0f);
const float kHalfSqrt2 = std::numbers::sqrt2_v<float> / 2.0f;

template <std::size_t N>
AssertionResult ComponentsNear(const float (&actual)[N], const float (&expected)[N], float tolerance,
                               const std::string& actualText, const std::string& expectedText) {
    for (std::size_t i = 0; i < N; ++i)
        if (!(std::abs(actual[i] - expected[i]) <= tolerance))
            return AssertionFailure() << actualText << " is not within " << tolerance << " of " << expectedText;
    return AssertionSuccess();
}

AssertionResult Near(Vec3 actual, Vec3 expected, float tolerance) {
    const float a[] = {actual.x, actual.y, actual.z};
    const float e[] = {expected.x, expected.y, expected.z};
    return ComponentsNear(a, e, tolerance, PrintToString(actual), PrintToString(expected));
}

AssertionResult Near(Quaternion actual, Quaternion expected, float tolerance) {
    const float a[] = {actual.x, actual.y, actual.z, actual.w};
    const float e[] = {expected.x, expected.y, expected.z, expected.w};
    return ComponentsNear(a, e, tolerance, PrintToString(actual), PrintToString(expected));
}

AssertionResult Near(FrustumPlane actual, FrustumPlane expected, float normalTolerance, float offsetTolerance) {
    const float a[] = {actual.x, actual.y, actual.z};
    const float e[] = {expected.x, expected.y, expected.z};
    const float ad[] = {actual.d};
    const float ed[] = {expected.d};
    const std::string actualText = PrintToString(actual), expectedText = PrintToString(expected);
    AssertionResult normal = ComponentsNear(a, e, normalTolerance, actualText, expectedText);
    if (!normal) return normal;
    return ComponentsNear(ad, ed, offsetTolerance, actualText, expectedText);
}

Vec3 Minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Plus(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Scaled(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3 Times(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3 Unit(Vec3 v) { return Times(v, 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)); }

// The overlay's volume for a camera, on a full-size canvas.
ViewFrustum FrustumOf(const sim::Camera& camera) {
    return ViewFrustum(kAspect, Quaternion::FromRotator(ToCore(camera.rotation)), ToCore(camera.location), camera.fov,
                       kNearDistance, kFarDistance);
}

ViewFrustum ExampleFrustum() { return FrustumOf(kExampleCamera); }

template <typename Row>
std::string RowName(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// --- Rotation -------------------------------------------------------------------

struct Axes {
    Vec3 forward, right, up;
};

// The camera's axes as a volume shows them: forward through the middle of the
// near face, right along its top edge, up along its left edge.
Axes AxesShownBy(const ViewFrustum& frustum, Vec3 location) {
    const auto& c = frustum.corners;
    const Vec3 nearCentre = Times(Plus(Plus(c[4], c[5]), Plus(c[6], c[7])), 0.25f);
    return {Unit(Minus(nearCentre, location)), Unit(Minus(c[5], c[4])), Unit(Minus(c[4], c[7]))};
}

struct RotatorRow {
    const char* name;
    Rotator rotator;
    Quaternion rotation;
    Axes axes;

    friend void PrintTo(const RotatorRow& row, std::ostream* os) { *os << row.name; }
};

const float kSinEighthPi = std::sin(std::numbers::pi_v<float> / 8.0f);
const float kCosEighthPi = std::cos(std::numbers::pi_v<float> / 8.0f);

// Pitch turns the view up, yaw to the right, roll tips the right axis down.
const RotatorRow kRotatorRows[] = {
    {"Level", {0, 0, 0}, {0, 0, 0, 1}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"QuarterTurnRight", {0, 16384, 0}, {0, 0, kHalfSqrt2, kHalfSqrt2}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    {"HalfTurn", {0, 32768, 0}, {0, 0, 1, 0}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
    {"EighthTurnUp",
     {8192, 0, 0},
     {0, -kSinEighthPi, 0, kCosEighthPi},
     {{kHalfSqrt2, 0, kHalfSqrt2}, {0, 1, 0}, {-kHalfSqrt2, 0, kHalfSqrt2}}},
    {"EighthTurnRoll",
     {0, 0, 8192},
     {-kSinEighthPi, 0, 0, kCosEighthPi},
     {{1, 0, 0}, {0, kHalfSqrt2, -kHalfSqrt2}, {0, kHalfSqrt2, kHalfSqrt2}}},
};

class RotatorTable : public testing::TestWithParam<RotatorRow> {};

TEST_P(RotatorTable, GivesQuaternion) {
    EXPECT_TRUE(Near(Quaternion::FromRotator(ToCore(GetParam().rotator)), GetParam().rotation, kUnitTolerance));
}

TEST_P(RotatorTable, VolumeOpensAlongCameraAxes) {
    const Vec3 location{100, -200, 300};
    const Axes axes = AxesShownBy(FrustumOf({ToHost(location), GetParam().rotator, kExampleFov}), location);
    EXPECT_TRUE(Near(axes.forward, GetParam().axes.forward, kUnitTolerance));
    EXPECT_TRUE(Near(axes.right, GetParam().axes.right, kUnitTolerance));
    EXPECT_TRUE(Near(axes.up, GetParam().axes.up, kUnitTolerance));
}

INSTANTIATE_TEST_SUITE_P(Rotation, RotatorTable, testing::ValuesIn(kRotatorRows), RowName<RotatorRow>);

// The host's canvas builds its camera frame from the rotator its own way, in
// double precision; the volume must open the same way for every rotator.
TEST(Rotation, AgreesWithHostCameraForAnyRotator) {
    std::mt19937 random(20240501);
    std::uniform_int_distribution<std::int32_t> units(-32768, 32767);
    for (int i = 0; i < 500; ++i) {
        const Rotator rotator{units(random), units(random), units(random)};
        SCOPED_TRACE(testing::Message() << "rotator " << rotator.pitch << ", " << rotator.yaw << ", " << rotator.roll);
        const sim::CameraFrame host = sim::CameraFrame::FromRotator(rotator);
        auto toVector = [](const double(&v)[3]) {
            return Vec3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
        };
        const Axes axes = AxesShownBy(FrustumOf({Vector{}, rotator, kExampleFov}), Vec3{});
        EXPECT_TRUE(Near(axes.forward, toVector(host.forward), kUnitTolerance));
        EXPECT_TRUE(Near(axes.right, toVector(host.right), kUnitTolerance));
        EXPECT_TRUE(Near(axes.up, toVector(host.up), kUnitTolerance));
    }
}

// --- The volume of the worked example --------------------------------------------------

struct CornerRow {
    const char* name;
    int index;
    Vec3 corner;

    friend void PrintTo(const CornerRow& row, std::ostream* os) { *os << row.name; }
};

const CornerRow kCornerRows[] = {
    {"FarTopLeft", 0, {20000, -20000, 11250}},     {"FarTopRight", 1, {20000, 20000, 11250}},
    {"FarBottomRight", 2, {20000, 20000, -11250}}, {"FarBottomLeft", 3, {20000, -20000, -11250}},
    {"NearTopLeft", 4, {50, -50, 28.125f}},        {"NearTopRight", 5, {50, 50, 28.125f}},
    {"NearBottomRight", 6, {50, 50, -28.125f}},    {"NearBottomLeft", 7, {50, -50, -28.125f}},
};

class CornerTable : public testing::TestWithParam<CornerRow> {};

TEST_P(CornerTable, LiesWhereTheViewOpens) {
    EXPECT_TRUE(Near(ExampleFrustum().corners[GetParam().index], GetParam().corner, kWorldTolerance));
}

INSTANTIATE_TEST_SUITE_P(ExampleFrustum, CornerTable, testing::ValuesIn(kCornerRows), RowName<CornerRow>);

struct PlaneRow {
    const char* name;
    int index;
    FrustumPlane plane;

    friend void PrintTo(const PlaneRow& row, std::ostream* os) { *os << row.name; }
};

const PlaneRow kPlaneRows[] = {
    {"Top", 0, {9 * kSlopeScale, 0, -16 * kSlopeScale, 0}},
    {"Bottom", 1, {9 * kSlopeScale, 0, 16 * kSlopeScale, 0}},
    {"Left", 2, {kHalfSqrt2, kHalfSqrt2, 0, 0}},
    {"Right", 3, {kHalfSqrt2, -kHalfSqrt2, 0, 0}},
    {"Near", 4, {1, 0, 0, -kNearDistance}},
    {"Far", 5, {-1, 0, 0, kFarDistance}},
};

class PlaneTable : public testing::TestWithParam<PlaneRow> {};

TEST_P(PlaneTable, FacesInwards) {
    EXPECT_TRUE(Near(ExampleFrustum().planes[GetParam().index], GetParam().plane, kUnitTolerance, kWorldTolerance));
}

INSTANTIATE_TEST_SUITE_P(ExampleFrustum, PlaneTable, testing::ValuesIn(kPlaneRows), RowName<PlaneRow>);

struct ContainsRow {
    const char* name;
    Vec3 point;
    bool insideAtRadius0;
    bool insideAtRadius1;

    friend void PrintTo(const ContainsRow& row, std::ostream* os) { *os << row.name; }
};

const ContainsRow kContainsRows[] = {
    {"DeepOnAxis", {10000, 0, 0}, true, true},
    {"JustBelowTopFace", {100, 0, 50}, true, true},
    {"TenBeforeNearFace", {40, 0, 0}, false, false},
    {"HalfBeforeNearFace", {49.5f, 0, 0}, false, true},
    {"OnNearFace", {50, 0, 0}, false, true},
    {"HalfBeyondFarFace", {20000.5f, 0, 0}, false, true},
    {"WellAboveTopFace", {100, 0, 80}, false, false},
    {"SlightlyAboveTopFace", {100, 0, 57}, false, true},
    {"SlightlyRightOfRightFace", {100, 100.5f, 0}, false, true},
    {"BehindCamera", {-100, 0, 0}, false, false},
    {"NotANumber", {kNaN, 0, 0}, true, true},
};

class ContainsTable : public testing::TestWithParam<ContainsRow> {};

TEST_P(ContainsTable, WithoutMargin) {
    EXPECT_EQ(ExampleFrustum().Contains(GetParam().point, 0.0f), GetParam().insideAtRadius0);
}

TEST_P(ContainsTable, WithOneUnitMargin) {
    EXPECT_EQ(ExampleFrustum().Contains(GetParam().point, 1.0f), GetParam().insideAtRadius1);
}

INSTANTIATE_TEST_SUITE_P(ExampleFrustum, ContainsTable, testing::ValuesIn(kContainsRows), RowName<ContainsRow>);

// The volume depends on the rotation's direction only: each camera axis is
// scaled to unit length, so a quaternion that is not of unit length gives the
// same corners.
TEST(ViewFrustum, QuaternionLengthDoesNotChangeTheVolume) {
    const Quaternion unit = Quaternion::FromRotator({1000, -7000, 3000});
    const Quaternion longer{3 * unit.x, 3 * unit.y, 3 * unit.z, 3 * unit.w};
    const Vec3 location{100, 200, 300};
    const ViewFrustum expected(kAspect, unit, location, kExampleFov, kNearDistance, kFarDistance);
    const ViewFrustum actual(kAspect, longer, location, kExampleFov, kNearDistance, kFarDistance);
    for (std::size_t i = 0; i < expected.corners.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "corner " << i);
        EXPECT_TRUE(Near(actual.corners[i], expected.corners[i], kWorldTolerance));
    }
}

// For each face, in plane order, a point outside that face alone.
const struct {
    const char* face;
    Vec3 outside;
} kOutsideOneFace[] = {
    {"top", {100, 0, 80}},    {"bottom", {100, 0, -80}}, {"left", {100, -150, 0}},
    {"right", {100, 150, 0}}, {"near", {40, 0, 0}},      {"far", {30000, 0, 0}},
};

TEST(ViewFrustum, PlaneThatIsNotANumberRejectsNothingButOthersStillDo) {
    const ViewFrustum example = ExampleFrustum();
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(kOutsideOneFace[i].face);
        ViewFrustum frustum = example;
        frustum.planes[i] = {kNaN, kNaN, kNaN, kNaN};
        ASSERT_FALSE(example.Contains(kOutsideOneFace[i].outside, 0.0f));
        EXPECT_TRUE(frustum.Contains(kOutsideOneFace[i].outside, 0.0f));
        EXPECT_FALSE(frustum.Contains(kOutsideOneFace[(i + 1) % 6].outside, 0.0f));
    }
}

// An empty canvas has an aspect ratio of 0/0.
TEST(ViewFrustum, AspectThatIsNotANumberGivesVolumeThatRejectsNothing) {
    const ViewFrustum frustum(kNaN, Quaternion::FromRotator({}), {}, kExampleFov, kNearDistance, kFarDistance);
    for (const auto& row : kOutsideOneFace) {
        SCOPED_TRACE(row.face);
        EXPECT_TRUE(frustum.Contains(row.outside, 0.0f));
    }
}

// --- Segment queries ----------------------------------------------------------------

// An overlay-sized stroke, 30 units across in x and y.
const Segment kStroke{{10, 20, 30}, {40, 50, 30}};
const float kStrokeLength = 30 * std::numbers::sqrt2_v<float>;

// Along and perpendicular to the stroke, in its own height.
const Vec3 kAlongStroke{kHalfSqrt2, kHalfSqrt2, 0};
const Vec3 kAcrossStroke{kHalfSqrt2, -kHalfSqrt2, 0};

struct PointRow {
    const char* name;
    Vec3 point;
    bool onSegment;
    float parameter;

    friend void PrintTo(const PointRow& row, std::ostream* os) { *os << row.name; }
};

// 0.01 units off the line at the middle is a sine of about 4.7e-4 seen from
// the start, within the 0.001 allowed; 0.1 units is ten times that. The line
// test looks from the start: 0.001 units off it is nothing near the end but a
// sine of 0.1 just after the start.
const PointRow kPointRows[] = {
    {"Start", {10, 20, 30}, true, 0.0f},
    {"End", {40, 50, 30}, true, 1.0f},
    {"Middle", {25, 35, 30}, true, 0.5f},
    {"BeyondEnd", {55, 65, 30}, false, 1.5f},
    {"BeforeStart", {-5, 5, 30}, false, -0.5f},
    {"HairOffLine", Plus({25, 35, 30}, Times(kAcrossStroke, 0.01f)), true, 0.5f},
    {"ClearlyOffLine", Plus({25, 35, 30}, Times(kAcrossStroke, 0.1f)), false, 0.5f},
    {"AboveMiddle", {25, 35, 31}, false, 0.5f},
    {"HairOffLineJustBeforeEnd", Plus(Plus({40, 50, 30}, Times(kAlongStroke, -0.01f)), Times(kAcrossStroke, 0.001f)),
     true, 1.0f - 0.01f / kStrokeLength},
    {"HairOffLineJustAfterStart", Plus(Plus({10, 20, 30}, Times(kAlongStroke, 0.01f)), Times(kAcrossStroke, 0.001f)),
     false, 0.01f / kStrokeLength},
};

class PointTable : public testing::TestWithParam<PointRow> {};

TEST_P(PointTable, HasPoint) { EXPECT_EQ(kStroke.HasPoint(GetParam().point), GetParam().onSegment); }

TEST_P(PointTable, ParameterOf) {
    EXPECT_NEAR(kStroke.ParameterOf(GetParam().point), GetParam().parameter, kUnitTolerance);
}

INSTANTIATE_TEST_SUITE_P(Segment, PointTable, testing::ValuesIn(kPointRows), RowName<PointRow>);

const FrustumPlane kNearPlane{1, 0, 0, -kNearDistance};
const FrustumPlane kTopPlane{9 * kSlopeScale, 0, -16 * kSlopeScale, 0};

TEST(FrustumPlane, IsParallelToOnlyExactlyAlongTheFace) {
    const struct {
        const char* name;
        FrustumPlane plane;
        Segment segment;
        bool parallel;
    } rows[] = {
        {"AlongFace", kNearPlane, {{100, 0, 0}, {100, 30, 30}}, true},
        {"AcrossFace", kNearPlane, {{0, 0, 0}, {100, 0, 0}}, false},
        {"Oblique", kNearPlane, {{0, 0, 0}, {30, 30, 0}}, false},
        {"NearlyAlongFace", kNearPlane, {{100, 0, 0}, {100.001f, 30, 0}}, false},
        {"PlaneNotANumber", {kNaN, kNaN, kNaN, kNaN}, {{100, 0, 0}, {100, 30, 30}}, false},
        {"SegmentOfNoLength", kNearPlane, {{100, 0, 0}, {100, 0, 0}}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.plane.IsParallelTo(row.segment), row.parallel);
    }
}

TEST(FrustumPlane, IntersectFindsWhereTheLineMeetsThePlane) {
    const struct {
        const char* name;
        FrustumPlane plane;
        Segment segment;
        Vec3 crossing;
    } rows[] = {
        {"SegmentWhollyBeyondPlane", kNearPlane, {{100, 0, 0}, {200, 0, 0}}, {50, 0, 0}},
        {"SegmentEndingBeforePlane", kNearPlane, {{0, 0, 0}, {30, 30, 0}}, {50, 50, 0}},
        {"SlopedPlane", kTopPlane, {{40, 0, 28}, {30000, 0, 28}}, {28.0f / 0.5625f, 0, 28}},
        {"ReversedSegment", kTopPlane, {{30000, 0, 28}, {40, 0, 28}}, {28.0f / 0.5625f, 0, 28}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(Near(row.plane.Intersect(row.segment), row.crossing, kWorldTolerance));
    }
}

// --- Clipped strokes in the worked example ------------------------------------------

struct Ends {
    Vec3 start, end;
};

struct ClipRow {
    const char* name;
    Segment stroke;
    std::optional<Ends> drawn;  // none: nothing is left

    friend void PrintTo(const ClipRow& row, std::ostream* os) { *os << row.name; }
};

const ClipRow kClipRows[] = {
    {"BothEndsInside", {{100, 0, 0}, {130, 30, 0}}, Ends{{100, 0, 0}, {130, 30, 0}}},
    {"EndBeyondFar", {{1000, 0, 0}, {30000, 0, 0}}, Ends{{1000, 0, 0}, {20000, 0, 0}}},
    {"StartBeforeNear", {{0, 0, 0}, {1000, 0, 0}}, Ends{{50, 0, 0}, {1000, 0, 0}}},
    {"ThroughNearAndFar", {{10, 0, 0}, {30000, 0, 0}}, Ends{{50, 0, 0}, {20000, 0, 0}}},
    {"ThroughFarAndNear", {{30000, 0, 0}, {10, 0, 0}}, Ends{{20000, 0, 0}, {50, 0, 0}}},
    {"WhollyAboveTop", {{100, 0, 500}, {130, 30, 500}}, std::nullopt},
    // The top face's crossing lies within the one-unit reach just before the
    // near face, so top, near and far are found; the first two make the stroke.
    {"GrazingNearTopEdge", {{40, 0, 28}, {30000, 0, 28}}, Ends{{28.0f / 0.5625f, 0, 28}, {50, 0, 28}}},
    {"ThroughNearAndFarOnAxis", {{40, 0, 0}, {30000, 0, 0}}, Ends{{50, 0, 0}, {20000, 0, 0}}},
    {"LeavesThroughRight", {{100, 0, 0}, {100, 200, 0}}, Ends{{100, 0, 0}, {100, 100, 0}}},
    {"EntersThroughBottom", {{100, 0, -80}, {100, 0, 0}}, Ends{{100, 0, -56.25f}, {100, 0, 0}}},
    {"ThroughLeftAndRight", {{100, -200, 0}, {100, 200, 0}}, Ends{{100, -100, 0}, {100, 100, 0}}},
    // Just before the near face, crossing only the top face's plane within
    // reach: a stroke with both ends outside needs two crossings.
    {"OneCrossingOutside", {{49.5f, 0, 20}, {49.5f, 0, 40}}, std::nullopt},
};

class ClipTable : public testing::TestWithParam<ClipRow> {
protected:
    ClipTable() { canvas.SetCamera(kExampleCamera); }

    // The host's own view of the same camera, to measure how far outside a point lies.
    sim::Canvas canvas{kCanvasWidth, kCanvasHeight};
};

TEST_P(ClipTable, KeepsThePartInView) {
    const ClipRow& row = GetParam();
    const std::optional<Segment> clipped = Clip(row.stroke, ExampleFrustum());
    if (!row.drawn) {
        EXPECT_FALSE(clipped.has_value());
        return;
    }
    ASSERT_TRUE(clipped.has_value());
    EXPECT_TRUE(Near(clipped->start, row.drawn->start, kWorldTolerance));
    EXPECT_TRUE(Near(clipped->end, row.drawn->end, kWorldTolerance));
    for (const Vec3& point : {clipped->start, clipped->end})
        EXPECT_LE(canvas.DistanceOutside(ToHost(point)), kOutsideTolerance);
}

INSTANTIATE_TEST_SUITE_P(ExampleFrustum, ClipTable, testing::ValuesIn(kClipRows), RowName<ClipRow>);

TEST(Segment, VolumeWithAspectThatIsNotANumberKeepsStrokesWhole) {
    const ViewFrustum frustum(kNaN, Quaternion::FromRotator({}), {}, kExampleFov, kNearDistance, kFarDistance);
    const Segment stroke{{-100, 0, 0}, {30000, 0, 500}};
    const std::optional<Segment> clipped = Clip(stroke, frustum);
    ASSERT_TRUE(clipped.has_value());
    EXPECT_TRUE(Near(clipped->start, stroke.start, 0.0f));
    EXPECT_TRUE(Near(clipped->end, stroke.end, 0.0f));
}

// --- Clipping under many cameras ---------------------------------------------------

// The overlay's grid: strokes from (x, y, 100) to (x + 30, y + 30, 100) over one
// quarter of a field of 4096 by 5120 either side of the centre.
using fendrake::kGridColumns;
using fendrake::kGridRows;
using fendrake::kGridStep;
constexpr float kGridHeight = fendrake::kStrokeHeight;
constexpr float kFieldHalfWidth = 4096.0f;
constexpr float kFieldHalfLength = 5120.0f;

// A stroke is wholly out of view when every sample lies this far outside. The
// distance changes by at most one unit per unit along the stroke, and samples
// are 42.4 / 32 = 1.33 units apart, so the whole stroke then lies more than
// 1.33 units outside: beyond the one-unit reach of any crossing.
constexpr double kWhollyOutsideMargin = 2.0;
constexpr int kOutsideSamples = 33;

std::string Describe(const sim::Camera& camera) {
    std::ostringstream text;
    text << "camera at " << PrintToString(camera.location) << ", rotator " << camera.rotation.pitch << ", "
         << camera.rotation.yaw << ", " << camera.rotation.roll << ", fov " << camera.fov;
    return text.str();
}

bool WhollyOutOfView(const sim::Canvas& canvas, const Segment& stroke) {
    for (int i = 0; i < kOutsideSamples; ++i) {
        const float t = static_cast<float>(i) / (kOutsideSamples - 1);
        const Vec3 point = Plus(stroke.start, Times(Minus(stroke.end, stroke.start), t));
        if (canvas.DistanceOutside(ToHost(point)) <= kWhollyOutsideMargin) return false;
    }
    return true;
}

// Deterministic poses: cameras on, high above and beside the field, two in
// three aimed at a point on or around the grid so that its edges cut through
// the view, the rest looking anywhere; every camera rolled any way.
std::vector<sim::Camera> CameraPoses() {
    constexpr int kPoseCount = 90;
    constexpr float kAimMargin = 1500.0f;
    constexpr float kFarthestBeside = 20000.0f;
    constexpr double kUnitsPerRadian = 32768.0 / std::numbers::pi;
    std::mt19937 random(7919);
    auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    auto units = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };

    // Straight down onto the middle of the grid, where pitch alone fixes the view.
    std::vector<sim::Camera> poses{{{2000, 2500, 3000}, {-16384, 0, 0}, 90}};
    for (int i = 0; i < kPoseCount; ++i) {
        Vec3 location{uniform(-kFieldHalfWidth, kFieldHalfWidth), uniform(-kFieldHalfLength, kFieldHalfLength), 0};
        switch (i % 3) {
        case 0:  // on the field, from car height up
            location.z = uniform(20, 1500);
            break;
        case 1:  // high above the field
            location.z = uniform(1500, 12000);
            break;
        default:  // beside the field, up to beyond the far distance
            location.z = uniform(-500, 4000);
            if (units(0, 1))
                location.x = std::copysign(uniform(kFieldHalfWidth, kFarthestBeside), location.x);
            else
                location.y = std::copysign(uniform(kFieldHalfLength, kFarthestBeside), location.y);
            break;
        }
        Rotator rotation{units(-16384, 16384), units(-32768, 32767), units(-32768, 32767)};
        if ((i / 3) % 3 != 2) {
            const Vec3 target{uniform(-kAimMargin, kGridColumns * kGridStep + kAimMargin),
                              uniform(-kAimMargin, kGridRows * kGridStep + kAimMargin), kGridHeight};
            const Vec3 towards = Minus(target, location);
            rotation.yaw = static_cast<std::int32_t>(std::atan2(towards.y, towards.x) * kUnitsPerRadian);
            rotation.pitch =
                static_cast<std::int32_t>(std::atan2(towards.z, std::hypot(towards.x, towards.y)) * kUnitsPerRadian);
        }
        poses.push_back({ToHost(location), rotation, uniform(60, 120)});
    }
    return poses;
}

// The grid's blocks that the volume cannot show hold no stroke that the clip
// keeps, those it shows whole only strokes that the clip keeps unchanged; and
// what the clip keeps lies in view and is not wholly out of it.
TEST(Segment, ClippedGridKeepsOnlyWhatIsInViewAndTheCoverAgrees) {
    sim::Canvas canvas(kCanvasWidth, kCanvasHeight);
    int hidden = 0, whole = 0;
    for (const sim::Camera& camera : CameraPoses()) {
        SCOPED_TRACE(Describe(camera));
        canvas.SetCamera(camera);
        const ViewFrustum frustum = FrustumOf(camera);
        const fendrake::GridCover cover(frustum);
        int reported = 0;
        for (int column = 0; column < kGridColumns && reported < 3; ++column) {
            for (int row = 0; row < kGridRows && reported < 3; ++row) {
                const Segment stroke = fendrake::GridStroke(column * kGridStep, row * kGridStep);
                const std::optional<Segment> clipped = Clip(stroke, frustum);
                const fendrake::GridCover::View view = cover.ViewOf(column, row);
                if (view == fendrake::GridCover::View::Hidden) {
                    ++hidden;
                    if (clipped) {
                        ++reported;
                        ADD_FAILURE() << "stroke " << PrintToString(stroke.start) << " is kept by the clip"
                                      << " but its block is hidden";
                    }
                }
                if (view == fendrake::GridCover::View::Whole) {
                    ++whole;
                    if (!clipped || std::memcmp(&*clipped, &stroke, sizeof stroke) != 0) {
                        ++reported;
                        ADD_FAILURE() << "stroke " << PrintToString(stroke.start) << " is changed by the clip"
                                      << " but its block is shown whole";
                    }
                }
                if (!clipped) continue;
                for (const Vec3& point : {clipped->start, clipped->end}) {
                    if (canvas.DistanceOutside(ToHost(point)) > kOutsideTolerance) {
                        ++reported;
                        ADD_FAILURE() << "stroke " << PrintToString(stroke.start) << " to " << PrintToString(stroke.end)
                                      << " keeps " << PrintToString(point) << ", "
                                      << canvas.DistanceOutside(ToHost(point)) << " units outside the view";
                    }
                }
                if (WhollyOutOfView(canvas, stroke)) {
                    ++reported;
                    ADD_FAILURE() << "stroke " << PrintToString(stroke.start) << " to " << PrintToString(stroke.end)
                                  << " lies wholly out of view but was kept";
                }
            }
        }
    }
    EXPECT_GT(hidden, 0) << "no camera hid a block";
    EXPECT_GT(whole, 0) << "no camera showed a block whole";
}

// The clipping, step by step through the public operations, one call each,
// as slow as it reads: the clipped stroke must come out bit for bit the same
// however the stroke's shared work is arranged.
std::optional<Segment> ReferenceClip(const Segment& stroke, const ViewFrustum& frustum) {
    const bool startIn = frustum.Contains(stroke.start, 0.0f);
    const bool endIn = frustum.Contains(stroke.end, 0.0f);
    if (startIn && endIn) return stroke;
    std::vector<std::size_t> crossed;
    for (std::size_t i = 0; i < 6; ++i) {
        if (frustum.planes[i].IsParallelTo(stroke)) continue;
        const Vec3 x = frustum.planes[i].Intersect(stroke);
        if (!frustum.Contains(x, 1.0f)) continue;
        if (!stroke.HasPoint(x)) continue;
        crossed.push_back(i);
    }
    if (crossed.empty()) return std::nullopt;
    Segment copy = stroke;
    const Vec3 a = frustum.planes[crossed[0]].Intersect(stroke);
    if (startIn) {
        copy.end = a;
    } else if (endIn) {
        copy.start = a;
    } else {
        if (crossed.size() < 2) return std::nullopt;
        const Vec3 b = frustum.planes[crossed[1]].Intersect(stroke);
        auto length = [](Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
        copy.start = length(Minus(stroke.start, b)) <= length(Minus(stroke.start, a)) ? b : a;
        copy.end = length(Minus(stroke.end, b)) <= length(Minus(stroke.end, a)) ? b : a;
    }
    return copy;
}

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

TEST(Segment, ClippingMatchesTheStepByStepFormulasBitForBit) {
    std::mt19937 random(104729);
    auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    for (const sim::Camera& camera : CameraPoses()) {
        SCOPED_TRACE(Describe(camera));
        const ViewFrustum frustum = FrustumOf(camera);
        std::vector<Segment> strokes;
        for (int column = 0; column < kGridColumns; column += 3)
            for (int row = 0; row < kGridRows; row += 3) {
                const Vec3 start{float(column * kGridStep), float(row * kGridStep), kGridHeight};
                strokes.push_back({start, Plus(start, {kGridStep, kGridStep, 0})});
            }
        // Strokes of any direction and length around the faces, where the
        // margins and the crossings decide.
        for (int i = 0; i < 2000; ++i) {
            const Vec3 corner = frustum.corners[std::size_t(i % 8)];
            const Vec3 start = Plus(corner, {uniform(-60, 60), uniform(-60, 60), uniform(-60, 60)});
            const float reach = uniform(0.5f, 200.0f);
            strokes.push_back(
                {start, Plus(start, {uniform(-reach, reach), uniform(-reach, reach), uniform(-reach, reach)})});
        }
        // Strokes just beyond one face, running past its edges: their
        // crossings with the neighbouring faces fall within the margin.
        constexpr std::size_t kFaceCorners[6][3] = {{0, 1, 4}, {2, 3, 6}, {0, 4, 3}, {5, 1, 6}, {4, 5, 7}, {1, 0, 2}};
        for (int i = 0; i < 3000; ++i) {
            const std::size_t face = std::size_t(i % 6);
            const auto& c = kFaceCorners[face];
            const FrustumPlane& plane = frustum.planes[face];
            auto onFace = [&] {
                const float a = uniform(-0.3f, 1.3f), b = uniform(-0.3f, 1.3f);
                const Vec3 p0 = frustum.corners[c[0]], p1 = frustum.corners[c[1]], p2 = frustum.corners[c[2]];
                const Vec3 p = Plus(p1, Plus(Scaled(Minus(p0, p1), a), Scaled(Minus(p2, p1), b)));
                return Plus(p, Scaled({plane.x, plane.y, plane.z}, -uniform(0.0f, 2.5f)));
            };
            strokes.push_back({onFace(), onFace()});
        }
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            const std::optional<Segment> fast = Clip(strokes[i], frustum);
            const std::optional<Segment> reference = ReferenceClip(strokes[i], frustum);
            ASSERT_EQ(fast.has_value(), reference.has_value()) << "stroke " << i;
            if (!fast) continue;
            ASSERT_TRUE(SameBits(fast->start.x, reference->start.x) && SameBits(fast->start.y, reference->start.y) &&
                        SameBits(fast->start.z, reference->start.z) && SameBits(fast->end.x, reference->end.x) &&
                        SameBits(fast->end.y, reference->end.y) && SameBits(fast->end.z, reference->end.z))
                << "stroke " << i;
        }
    }
}

}  // namespace
