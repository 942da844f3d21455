// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graf.h"

namespace {

// With these sizes the height limits the plot, because H less its margin of 90 gives 4965, which
// is below W. The two radii are in metres.
constexpr float W = 5895, H = 5055;
constexpr double RadiusBgn = 6578140, RadiusEnd = 42221790;

// A circle carries its radius in x2 and leaves y2 at 0, while a line uses both pairs as end points
// and has colour 0.
graf::DrawOp Circle(float x, float y, float r, int color) { return {graf::DrawOp::Circle, x, y, r, 0, color}; }
graf::DrawOp Line(float x1, float y1, float x2, float y2) { return {graf::DrawOp::Line, x1, y1, x2, y2, 0}; }

// The order of the operations counts as well as their values. A wrong count leaves this helper at
// once, before the loop could index past `expected`, but the calling test goes on. The default
// tolerance of 0 demands exact equality.
void ExpectOps(const graf::DrawOps& ops, std::vector<graf::DrawOp> expected, float tolerance = 0) {
    ASSERT_EQ(ops.count, static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const graf::DrawOp& a = ops.op[i];
        const graf::DrawOp& e = expected[i];
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_NEAR(a.x1, e.x1, tolerance);
        EXPECT_NEAR(a.y1, e.y1, tolerance);
        EXPECT_NEAR(a.x2, e.x2, tolerance);
        EXPECT_NEAR(a.y2, e.y2, tolerance);
        EXPECT_EQ(a.color, e.color);
    }
}

}  // namespace

TEST(GrafDraw, ThePresetFlightIsScaledByTheHeight) {
    const graf::Scale sc = graf::PlotScale(W, H, RadiusEnd);
    EXPECT_EQ(sc.Hm, 4965);
    EXPECT_EQ(sc.xc, 2947.5);
    EXPECT_EQ(sc.yc, 2492.5);
    // The larger of the two candidate scales wins, so the target circle fits the tighter side.
    EXPECT_GT((RadiusEnd / sc.Hm) / 2, (RadiusEnd / W) / 2);
    EXPECT_EQ(sc.s, (RadiusEnd / sc.Hm) / 2);

    // The start circle shrinks with the ratio of the radii: 2482.5 * 6578140 / 42221790 is about
    // 386.8.
    const float start = static_cast<float>(4965.0 / 2 * RadiusBgn / RadiusEnd);
    ExpectOps(graf::GrafDrawOps(false, 0, 0, W, H, RadiusBgn, RadiusEnd),
              {Circle(2947.5f, 2492.5f, 2482.5f, 255), Circle(2947.5f, 2492.5f, start, 255),
               Line(2947.5f, 0, 2947.5f, H - 70), Line(0, 2492.5f, W, 2492.5f)},
              0.001f);
}

TEST(GrafDraw, PointsLandOnTheFlightPlanesCoordinates) {
    struct Case {
        const char* name;
        double x, y;
        float px, py;
    };
    const double quarter = RadiusEnd / 2;  // half the target circle's radius in metres
    // Screen y grows downwards, so a positive flight y is subtracted: half the target radius is
    // 2482.5 / 2 = 1241.25 units, which puts that point at 2492.5 - 1241.25 = 1251.25.
    const Case cases[] = {
        {"origin", 0, 0, 2947.5f, 2492.5f},
        {"start position, on the start circle's right end", RadiusBgn, 0,
         static_cast<float>(2947.5 + 2482.5 * RadiusBgn / RadiusEnd), 2492.5f},
        {"positive y is above", 0, quarter, 2947.5f, 2492.5f - 1241.25f},
        {"negative x is left", -quarter, 0, 2947.5f - 1241.25f, 2492.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the first argument true the result is a single black marker of radius 3, without
        // circles or axes.
        ExpectOps(graf::GrafDrawOps(true, c.x, c.y, W, H, RadiusBgn, RadiusEnd), {Circle(c.px, c.py, 3, 0)}, 0.001f);
    }
}

TEST(GrafDraw, AWidePictureIsScaledByItsWidth) {
    // The width of 3000 is now below the usable height of 4965, so it gives the larger scale and
    // decides.
    const graf::Scale sc = graf::PlotScale(3000, 5055, RadiusEnd);
    EXPECT_EQ(sc.s, (RadiusEnd / 3000) / 2);
    const graf::DrawOps ops = graf::GrafDrawOps(false, 0, 0, 3000, 5055, RadiusBgn, RadiusEnd);
    EXPECT_FLOAT_EQ(ops.op[0].x2, 1500);  // half the width
}

// The start circle is not clamped to the picture: its radius of 7447.5 exceeds both W and H and is
// still drawn.
TEST(GrafDraw, AStartBeyondTheTargetDrawsTheLargerCircle) {
    const graf::DrawOps ops = graf::GrafDrawOps(false, 0, 0, W, H, 3 * RadiusEnd, RadiusEnd);
    ASSERT_EQ(ops.count, 4);
    EXPECT_FLOAT_EQ(ops.op[1].x2, 3 * 2482.5f);
}

TEST(GrafDraw, WhatCannotBePlacedIsLeftOut) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        bool IsGraf;
        double x, y, radiusBgn, radiusEnd;
        std::vector<graf::DrawOp::Kind> kinds;
    };
    // Each operation is dropped on its own, so the axes survive when a circle goes. A start radius
    // of 1e30 would scale to about 5.9e25, which a float can still hold, yet it is left out. With
    // the tiny target both circles stay, as the start radius there is 0.
    const Case cases[] = {
        {"target radius 0: the axes alone", false, 0, 0, RadiusBgn, 0, {graf::DrawOp::Line, graf::DrawOp::Line}},
        {"target radius 0: no point", true, 1, 1, RadiusBgn, 0, {}},
        {"start radius far beyond the target", false, 0, 0, 1e30, RadiusEnd,
         {graf::DrawOp::Circle, graf::DrawOp::Line, graf::DrawOp::Line}},
        {"a point far away", true, 1e300, 0, RadiusBgn, RadiusEnd, {}},
        {"a point at infinity", true, 0, -inf, RadiusBgn, RadiusEnd, {}},
        {"not a number", true, nan, 0, RadiusBgn, RadiusEnd, {}},
        {"tiny target", false, 0, 0, 0, 1e-300,
         {graf::DrawOp::Circle, graf::DrawOp::Circle, graf::DrawOp::Line, graf::DrawOp::Line}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const graf::DrawOps ops = graf::GrafDrawOps(c.IsGraf, c.x, c.y, W, H, c.radiusBgn, c.radiusEnd);
        ASSERT_EQ(ops.count, static_cast<int>(c.kinds.size()));
        for (int i = 0; i < ops.count; ++i) {
            const graf::DrawOp& op = ops.op[static_cast<std::size_t>(i)];
            EXPECT_EQ(op.kind, c.kinds[static_cast<std::size_t>(i)]);
            // A double too large for a float could turn infinite on conversion, so every
            // coordinate that is kept must be finite.
            for (float v : {op.x1, op.y1, op.x2, op.y2}) EXPECT_TRUE(std::isfinite(v));
        }
    }
}
