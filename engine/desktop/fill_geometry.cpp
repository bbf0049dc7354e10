#include "engine/desktop/fill_geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

std::vector<Vector2> Square(float u0, float v0, float u1, float v1) {
    return {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
}

// Where a ray from the centre at `deg` leaves the unit square.
Vector2 BoundaryAt(double deg) {
    double rad = deg * 3.14159265358979323846 / 180.0;
    double dx = std::cos(rad), dy = std::sin(rad);
    double t = 0.5 / std::max(std::fabs(dx), std::fabs(dy));
    return {static_cast<float>(0.5 + dx * t), static_cast<float>(0.5 + dy * t)};
}

}  // namespace

std::vector<Vector2> FillPolygon(FillMethod method, float amount, int origin, bool clockwise) {
    if (method == FillMethod::None) return Square(0, 0, 1, 1);
    if (!(amount > 0.0f)) return {};  // also NaN
    float a = std::min(amount, 1.0f);
    switch (method) {
        case FillMethod::Horizontal:
            return origin == 1 ? Square(1 - a, 0, 1, 1) : Square(0, 0, a, 1);
        case FillMethod::Vertical:
            return origin == 1 ? Square(0, 1 - a, 1, 1) : Square(0, 0, 1, a);
        case FillMethod::Radial360:
            break;
        case FillMethod::None:
            break;
    }
    static constexpr double kStart[4] = {270.0, 0.0, 90.0, 180.0};  // bottom, right, top, left
    const double start = kStart[origin >= 0 && origin < 4 ? origin : 0];
    const double sweep = static_cast<double>(a) * 360.0;
    const double dir = clockwise ? -1.0 : 1.0;
    std::vector<Vector2> pts;
    pts.push_back({0.5f, 0.5f});
    pts.push_back(BoundaryAt(start));
    // Every start is an edge's middle, so the corners lie 45, 135, 225 and 315 degrees along the sweep.
    for (double along : {45.0, 135.0, 225.0, 315.0})
        if (along < sweep - 1e-9) pts.push_back(BoundaryAt(start + dir * along));
    pts.push_back(BoundaryAt(start + dir * sweep));
    return pts;
}

}  // namespace engine
