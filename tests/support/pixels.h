// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>

#include <set>

// What a test sees of a drawn picture, pixel by pixel.
struct PixelCounts {
    int dark = 0;  // black and near-black: axes and trajectory
    int red = 0;   // the orbits
};

inline PixelCounts CountPixels(const QImage& image) {
    PixelCounts c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (qGray(p.rgb()) < 128) ++c.dark;
            if (p.red() > 200 && p.green() < 150) ++c.red;
        }
    return c;
}

inline int DarkPixels(const QImage& image) { return CountPixels(image).dark; }

// Every distinct colour of the image, alpha included.
inline std::set<QRgb> Colours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return colours;
}
