/*
 * Measures the polygons that FillPolygon returns for a partly filled unit square, without
 * comparing them vertex by vertex. Area tells how much is shown and Covers tells which part, so
 * the vertex order and starting corner may change freely. The exceptions are the radial angle
 * checks, which take the last vertex to be the end of the sweep. Coordinates run from 0 to 1 with
 * y up, and the square's centre is (0.5, 0.5).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/desktop/fill_geometry.h"

using engine::FillMethod;
using engine::FillPolygon;
using engine::Vector2;

namespace {

// Shoelace formula: the unit square (0,0), (1,0), (1,1), (0,1) gives the terms 0, 1, 1, 0, and
// half of 2 is 1. The absolute value makes either winding count alike, and an empty polygon
// measures 0.
double Area(const std::vector<Vector2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vector2& u = p[i];
        const Vector2& v = p[(i + 1) % p.size()];
        a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
    }
    return std::fabs(a) * 0.5;
}

// Inside the fan (0, i, i + 1) of the polygon.
bool Covers(const std::vector<Vector2>& p, Vector2 q) {
    auto cross = [](Vector2 a, Vector2 b, Vector2 c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    // Fewer than three points form no triangle, so an empty polygon covers nothing.
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        float d1 = cross(p[0], p[i], q), d2 = cross(p[i], p[i + 1], q), d3 = cross(p[i + 1], p[0], q);
        // A point is outside a triangle when it lies left of one edge and right of another. Zeros
        // count for neither side, so points on an edge are covered, whichever way the polygon
        // winds.
        bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

}  // namespace

TEST(FillPolygon, BarsShowTheAmountAndRadialFillsTheAngle) {
    for (FillMethod m : {FillMethod::Horizontal, FillMethod::Vertical})
        for (int origin = 0; origin < 2; ++origin)
            for (float amount : {0.1f, 0.5f, 0.62f, 1.0f})
                EXPECT_NEAR(Area(FillPolygon(m, amount, origin, true)), amount, 1e-6)
                    << static_cast<int>(m) << " origin " << origin << " amount " << amount;
    // Radial fills sweep an angle: each eighth of a turn covers an eighth of the square, and the edge of
    // the fill points where the angle says.
    const double start[4] = {270, 0, 90, 180};
    for (int origin = 0; origin < 4; ++origin)
        for (bool cw : {true, false}) {
            // Area equals the amount just at whole eighths, where the sweep ends on a corner or
            // the middle of a side: one eighth is a triangle with two legs of 0.5, area 0.125. At
            // a sixteenth it would be about 0.052 instead of 0.0625, so the amounts between are
            // checked by angle below.
            for (int eighths = 1; eighths <= 8; ++eighths) {
                float amount = static_cast<float>(eighths) / 8.0f;
                EXPECT_NEAR(Area(FillPolygon(FillMethod::Radial360, amount, origin, cw)), amount, 1e-5)
                    << "origin " << origin << " cw " << cw << " amount " << amount;
            }
            for (float amount : {0.1f, 0.3f, 0.62f, 0.99f}) {
                auto p = FillPolygon(FillMethod::Radial360, amount, origin, cw);
                Vector2 end = p.back() - Vector2(0.5f, 0.5f);
                double deg = std::atan2(end.y, end.x) * 180.0 / 3.14159265358979323846;
                double expect = start[origin] + (cw ? -360.0 : 360.0) * amount;
                // atan2 answers from -180 to 180 while the expected angle can reach 626.4 (270 +
                // 356.4), so whole turns are dropped. Taking the shorter way round lets 359.9995
                // count as 0.0005.
                double diff = std::fmod(deg - expect + 720.0, 360.0);
                EXPECT_LT(std::min(diff, 360.0 - diff), 1e-3)
                    << "origin " << origin << " cw " << cw << " " << amount;
            }
        }
}

TEST(FillPolygon, WhichPartIsShown) {
    // Each row pairs a point that must be shown with one that must not. Origin 1 clockwise for a
    // quarter sweeps from 0 down to -90 degrees, which holds (0.7, 0.3) but not (0.7, 0.7).
    struct Case {
        FillMethod method;
        float amount;
        int origin;
        bool clockwise;
        Vector2 inside, outside;
    } cases[] = {
        {FillMethod::Horizontal, 0.5f, 0, true, {0.25f, 0.5f}, {0.75f, 0.5f}},
        {FillMethod::Horizontal, 0.5f, 1, true, {0.75f, 0.5f}, {0.25f, 0.5f}},
        {FillMethod::Vertical, 0.5f, 0, true, {0.5f, 0.25f}, {0.5f, 0.75f}},
        {FillMethod::Vertical, 0.5f, 1, true, {0.5f, 0.75f}, {0.5f, 0.25f}},
        // From the bottom, clockwise (on screen, y up): the left half first.
        {FillMethod::Radial360, 0.5f, 0, true, {0.25f, 0.5f}, {0.75f, 0.5f}},
        {FillMethod::Radial360, 0.5f, 0, false, {0.75f, 0.5f}, {0.25f, 0.5f}},
        // From the top, clockwise: the right half first; a quarter is the top-right quadrant.
        {FillMethod::Radial360, 0.25f, 2, true, {0.7f, 0.7f}, {0.3f, 0.7f}},
        {FillMethod::Radial360, 0.25f, 1, true, {0.7f, 0.3f}, {0.7f, 0.7f}},
        {FillMethod::Radial360, 0.25f, 3, true, {0.3f, 0.7f}, {0.3f, 0.3f}},
    };
    for (const auto& c : cases) {
        auto p = FillPolygon(c.method, c.amount, c.origin, c.clockwise);
        EXPECT_TRUE(Covers(p, c.inside)) << static_cast<int>(c.method) << " origin " << c.origin;
        EXPECT_FALSE(Covers(p, c.outside)) << static_cast<int>(c.method) << " origin " << c.origin;
    }
}

TEST(FillPolygon, NothingFullAndOutOfRangeAmounts) {
    EXPECT_TRUE(FillPolygon(FillMethod::Horizontal, 0.0f, 0, true).empty());
    EXPECT_TRUE(FillPolygon(FillMethod::Radial360, -1.0f, 0, true).empty());
    EXPECT_TRUE(FillPolygon(FillMethod::Vertical, std::nanf(""), 0, true).empty());
    // The amount is held to 1, and an origin beyond the four sides is accepted.
    EXPECT_NEAR(Area(FillPolygon(FillMethod::Radial360, 7.0f, 9, true)), 1.0, 1e-5);
    EXPECT_NEAR(Area(FillPolygon(FillMethod::None, 0.0f, 0, true)), 1.0, 1e-6);  // no fill method: all shown
}
