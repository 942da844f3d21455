// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_box.h"

#include <QPaintEvent>

#include <cmath>

namespace ui {

PictureBox::PictureBox(QWidget* parent, const QString& name, QRect twips) : QFrame(parent) {
    Place(this, name, twips);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    Cls();
}

void PictureBox::SetBackColor(int color) {
    backColor_ = color;
    Cls();
}

void PictureBox::Cls() {
    if (painter_.isActive()) painter_.end();
    const qreal dpr = devicePixelRatioF();
    const QSize size = contentsRect().size() * dpr;
    if (image_.size() != size || image_.devicePixelRatio() != dpr) {
        image_ = QImage(size, QImage::Format_RGB32);
        image_.setDevicePixelRatio(dpr);
    }
    image_.fill(ToQColor(backColor_));
    dirty_ = QRect();
    update();
}

QPainter& PictureBox::Painter(int color) {
    if (!painter_.isActive()) {
        painter_.begin(&image_);
        painter_.setBrush(Qt::NoBrush);
    }
    const QColor c = ToQColor(color);
    if (painter_.pen().color() != c) painter_.setPen(QPen(c, 1));
    return painter_;
}

void PictureBox::Touch(const QRectF& logical) { dirty_ |= logical.toAlignedRect().adjusted(-1, -1, 1, 1); }

void PictureBox::Circle(float x, float y, float radius, int color) {
    const qreal devicePixel = 1 / image_.devicePixelRatio();
    const qreal r = static_cast<qreal>(radius) / TwipsPerPixel;
    const QPointF centre(static_cast<qreal>(x) / TwipsPerPixel, static_cast<qreal>(y) / TwipsPerPixel);
    if (r < devicePixel) {
        // Smaller than a pixel, as every trajectory point is: the one device pixel under
        // its centre, in its own colour.
        const QPointF device = centre * image_.devicePixelRatio();
        const QPoint at(static_cast<int>(std::floor(device.x())), static_cast<int>(std::floor(device.y())));
        if (image_.valid(at)) image_.setPixel(at, ToQColor(color).rgb());
        Touch(QRectF(centre, QSizeF(devicePixel, devicePixel)));
        return;
    }
    // Unsmoothed, so that it keeps its pure colour.
    Painter(color).drawEllipse(centre, r, r);
    Touch(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
}

void PictureBox::Line(float x1, float y1, float x2, float y2, int color) {
    const QPointF a(static_cast<qreal>(x1) / TwipsPerPixel, static_cast<qreal>(y1) / TwipsPerPixel);
    const QPointF b(static_cast<qreal>(x2) / TwipsPerPixel, static_cast<qreal>(y2) / TwipsPerPixel);
    Painter(color).drawLine(a, b);
    Touch(QRectF(a, b).normalized());
}

void PictureBox::Flush() {
    if (painter_.isActive()) painter_.end();
    if (dirty_.isEmpty()) return;
    update(dirty_.translated(contentsRect().topLeft()) & rect());
    dirty_ = QRect();
}

QImage PictureBox::Snapshot() {
    if (painter_.isActive()) painter_.end();
    return image_;
}

void PictureBox::paintEvent(QPaintEvent* event) {
    if (painter_.isActive()) painter_.end();
    QPainter p(this);
    const QRect inner = contentsRect();
    const QRect area = event->rect() & inner;
    if (!area.isEmpty()) {
        const qreal dpr = image_.devicePixelRatio();
        const QRectF source(QPointF(area.topLeft() - inner.topLeft()) * dpr, QSizeF(area.size()) * dpr);
        p.drawImage(QRectF(area), image_, source);
    }
    drawFrame(&p);
}

}  // namespace ui
