// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui_units.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace ui {

namespace {

int ToPixels(int twips) { return (twips + TwipsPerPixel / 2) / TwipsPerPixel; }

}  // namespace

QRect Twips(int left, int top, int width, int height) {
    return {ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height)};
}

void Place(QWidget* widget, const QString& name, QRect twips) {
    widget->setObjectName(name);
    widget->setGeometry(twips);
}

QColor ToQColor(int color) {
    if (color < 0) {
        const QPalette palette = QApplication::palette();
        switch (color & 0xFF) {
        case 0:
        case 15: return palette.color(QPalette::Button);
        case 5: return palette.color(QPalette::Base);
        case 8: return palette.color(QPalette::Text);
        default: return palette.color(QPalette::WindowText);
        }
    }
    return {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
}

}  // namespace ui
