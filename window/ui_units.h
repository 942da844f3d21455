// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRect>

class QString;
class QWidget;

// The program's own units: geometry in twips, colours as 0xBBGGRR.
namespace ui {

constexpr int TwipsPerPixel = 15;

QRect Twips(int left, int top, int width, int height);
// Names a control and puts it at its place, given in twips by Twips.
void Place(QWidget* widget, const QString& name, QRect twips);

// A colour with the top bit set names a system colour by its index.
constexpr int SystemColor(int index) { return static_cast<int>(0x80000000u | static_cast<unsigned>(index)); }
constexpr int ScrollBars = SystemColor(0);
constexpr int WindowBackground = SystemColor(5);
constexpr int WindowText = SystemColor(8);
constexpr int ButtonFace = SystemColor(15);
constexpr int Red = 0x0000FF;
constexpr int White = 0xFFFFFF;
constexpr int Black = 0x000000;

QColor ToQColor(int color);

}  // namespace ui
