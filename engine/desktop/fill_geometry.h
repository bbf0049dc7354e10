#pragma once
// The part of a quad that a fill amount shows, as a polygon in the quad's unit square (u to the right,
// v up). The polygon is a fan around its first point, so triangles (0, i, i + 1) cover it.
#include <vector>

#include "engine/core/math.h"
#include "engine/render/draw_list.h"

namespace engine {

// Horizontal: origin 0 fills from the left, 1 from the right. Vertical: 0 from the bottom, 1 from the
// top. Radial360: origin 0 starts at the bottom, 1 right, 2 top, 3 left, turning clockwise or not.
// Empty for nothing to show; the whole square for FillMethod::None or an amount of 1.
std::vector<Vector2> FillPolygon(FillMethod method, float amount, int origin, bool clockwise);

}  // namespace engine
