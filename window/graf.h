// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

// The trajectory plot's arithmetic, apart from any drawing: what GrafDraw hands to the
// picture, in twips inside the picture's border.
namespace graf {

struct Scale {
    double Hm = 0;
    double xc = 0;  // the flight plane's origin
    double yc = 0;
    double s = 0;   // metres per quarter twip
};

// W and H: the picture's outer size in twips, as the toolkit reports it.
Scale PlotScale(float W, float H, double RadiusEnd);

struct DrawOp {
    enum Kind { Circle, Line } kind = Circle;
    // A circle's centre is (x1, y1) and its radius x2.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int color = 0;
};

struct DrawOps {
    std::array<DrawOp, 4> op{};
    int count = 0;
};

// The axes and both orbits when IsGraf is false, one trajectory point when it is true.
// Whatever cannot be placed on the picture (a target radius of 0, absurd distances) is
// left out; nothing here fails.
DrawOps GrafDrawOps(bool IsGraf, double XforDraw, double YforDraw, float W, float H, double RadiusBgn,
                    double RadiusEnd);

}  // namespace graf
