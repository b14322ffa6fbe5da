// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/busy_indicator.h"

#include <QPainter>
#include <QVariantAnimation>

// Draws a three-quarter arc that turns clockwise once a second. The endless animation moves the
// angle from 0 to 360 and asks for a repaint at each change, which paintEvent turns into the arc's
// start. Showing the widget starts the animation and hiding it stops it.
BusyIndicator::BusyIndicator(int diameter, QColor color, QWidget* parent)
    : QWidget(parent)
    , diameter(diameter)
    , color(color)
    , rotation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("busyIndicator"));
    setFixedSize(diameter, diameter);
    rotation->setStartValue(0);
    rotation->setEndValue(360);
    rotation->setDuration(1000);
    rotation->setLoopCount(-1);
    connect(rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle = value.toInt();
        update();
    });
}

QSize BusyIndicator::sizeHint() const {
    return {diameter, diameter};
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tenth of the diameter but at least 2: 40 gives 4, and 16 gives 2 instead of 1.6.
    const qreal penWidth = std::max(2.0, diameter / 10.0);
    painter.setPen(QPen(color, penWidth, Qt::SolidLine, Qt::RoundCap));
    // The stroke is centred on the arc, so half its width is taken off each side to keep it from
    // being clipped.
    const QRectF arcRect =
        QRectF(rect()).adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise.
    painter.drawArc(arcRect, -angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent*) {
    rotation->start();
}

void BusyIndicator::hideEvent(QHideEvent*) {
    rotation->stop();
}
