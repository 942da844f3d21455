// SPDX-License-Identifier: GPL-3.0-or-later
#include "graf.h"

#include <cmath>

namespace graf {

namespace {

// Far beyond any edge of the picture, yet well inside what a painter takes.
constexpr double Reach = 1e6;  // twips

bool Placeable(double v) { return std::isfinite(v) && std::fabs(v) <= Reach; }

void Add(DrawOps& ops, DrawOp::Kind kind, double x1, double y1, double x2, double y2, int color) {
    if (!Placeable(x1) || !Placeable(y1) || !Placeable(x2) || !Placeable(y2)) return;
    if (kind == DrawOp::Circle && x2 < 0) return;
    ops.op[static_cast<std::size_t>(ops.count++)] = {kind, static_cast<float>(x1), static_cast<float>(y1),
                                                     static_cast<float>(x2), static_cast<float>(y2), color};
}

}  // namespace

Scale PlotScale(float W, float H, double RadiusEnd) {
    const double w = W, h = H;
    Scale sc;
    sc.Hm = h - 90;
    sc.xc = w / 2;
    sc.yc = sc.Hm / 2 + 10;
    const double a = (RadiusEnd / w) / 2;
    const double b = (RadiusEnd / sc.Hm) / 2;
    sc.s = a > b ? a : b;
    return sc;
}

DrawOps GrafDrawOps(bool IsGraf, double XforDraw, double YforDraw, float W, float H, double RadiusBgn,
                    double RadiusEnd) {
    const Scale sc = PlotScale(W, H, RadiusEnd);
    DrawOps ops;
    if (!IsGraf) {
        Add(ops, DrawOp::Circle, sc.xc, sc.yc, (RadiusEnd / sc.s) / 4, 0, 255);
        Add(ops, DrawOp::Circle, sc.xc, sc.yc, (RadiusBgn / sc.s) / 4, 0, 255);
        Add(ops, DrawOp::Line, sc.xc, 0, sc.xc, 2 * sc.yc, 0);
        Add(ops, DrawOp::Line, 0, sc.yc, 2 * sc.xc, sc.yc, 0);
    } else {
        Add(ops, DrawOp::Circle, sc.xc + (XforDraw / sc.s) / 4, sc.yc - (YforDraw / sc.s) / 4, 3, 0, 0);
    }
    return ops;
}

}  // namespace graf
