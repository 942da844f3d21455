// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QImage>
#include <QPainter>

#include "ui_units.h"

namespace ui {

// A picture that keeps what is drawn on it. Drawing goes into an image at the screen's
// pixel density at once; Flush hands the changed part to the screen.
class PictureBox : public QFrame {
public:
    PictureBox(QWidget* parent, const QString& name, QRect twips);

    // Outer size in twips, border included.
    float Width() const { return static_cast<float>(width() * TwipsPerPixel); }
    float Height() const { return static_cast<float>(height() * TwipsPerPixel); }

    int BackColor() const { return backColor_; }
    void SetBackColor(int color);
    void Cls();
    // Twips from the inside of the border, drawn unsmoothed in pure colour. A circle
    // never shrinks below one device pixel.
    void Circle(float x, float y, float radius, int color);
    void Line(float x1, float y1, float x2, float y2, int color);
    void Flush();

    // What is drawn so far, in device pixels.
    QImage Snapshot();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainter& Painter(int color);
    void Touch(const QRectF& logical);

    QImage image_;
    QPainter painter_;
    QRect dirty_;
    int backColor_ = ButtonFace;
};

}  // namespace ui
