// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

// Every shape is drawn on a 24 by 24 grid and scaled to the pixmap.
constexpr int gridSize = 24;

// Both filter shapes draw this one path, so their outlines match. Closing it joins the last point
// back to (3, 4); without that a pen would leave the left slope open.
QPainterPath funnel() {
    QPainterPath path;
    path.moveTo(3, 4);
    path.lineTo(21, 4);
    path.lineTo(14, 12.5);
    path.lineTo(14, 20);
    path.lineTo(10, 18);
    path.lineTo(10, 12.5);
    path.closeSubpath();
    return path;
}

// The pencil is laid out upright around the origin and the transform places it: the origin moves
// to the middle of the grid and the 45 degrees turn clockwise on screen, so the tip at (0, 9.5)
// lands near (5.3, 18.7), at the lower left.
void drawPencil(QPainter& painter, const QColor& color) {
    // Saved so that whatever is drawn next gets the unrotated grid back.
    painter.save();
    painter.translate(12, 12);
    painter.rotate(45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(-2.5, -9, 5, 13.5));
    QPainterPath tip;
    // The shaft ends at -9 + 13.5 = 4.5 and the tip starts at 5.5, which leaves a gap of one unit
    // between them.
    tip.moveTo(-2.5, 5.5);
    tip.lineTo(2.5, 5.5);
    tip.lineTo(0, 9.5);
    tip.closeSubpath();
    painter.drawPath(tip);
    painter.restore();
}

void drawBin(QPainter& painter, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(5, 5, 14, 2));
    painter.drawRect(QRectF(9.5, 3, 5, 2));
    QPainterPath body;
    // The body starts 1.5 units below the lid, which ends at 7, and narrows from 11 units at the
    // top to 9 at the foot.
    body.moveTo(6.5, 8.5);
    body.lineTo(17.5, 8.5);
    body.lineTo(16.5, 21);
    body.lineTo(7.5, 21);
    body.closeSubpath();
    painter.drawPath(body);
}

// An open tray with an arrow pointing into it (down) or out of it (up).
void drawTrayArrow(QPainter& painter, const QColor& color, bool pointsDown) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(4, 15, 2.2, 5));
    painter.drawRect(QRectF(17.8, 15, 2.2, 5));
    painter.drawRect(QRectF(4, 18.8, 16, 2.2));
    // The shaft runs from 3 to 11.5 when pointing down and from 7 to 15.5 when pointing up. With
    // the head's base at 10.5 or 8 they overlap by one unit in both cases, so no gap shows.
    painter.drawRect(QRectF(10.9, pointsDown ? 3 : 7, 2.2, 8.5));
    QPainterPath head;
    // Pointing down, the tip stops at 16, clear of the tray's floor at 18.8. Pointing up, the tip
    // lies above the base, which turns the triangle over.
    const qreal tip = pointsDown ? 16 : 2.5;
    const qreal base = pointsDown ? 10.5 : 8;
    head.moveTo(12, tip);
    head.lineTo(7, base);
    head.lineTo(17, base);
    head.closeSubpath();
    painter.drawPath(head);
}

// Pen and brush are set before save(), so they still hold for the ring that is drawn after
// restore().
void drawGear(QPainter& painter, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.save();
    painter.translate(12, 12);
    // One tooth is drawn eight times with a turn of 45 degrees after each. It reaches inwards to
    // radius 5.5, which is under the ring's edge at 7 but short of the hole at 3, so it joins the
    // ring without showing in the hole.
    for (int tooth = 0; tooth < 8; ++tooth) {
        painter.drawRoundedRect(QRectF(-2, -10.5, 4, 5), 1, 1);
        painter.rotate(45);
    }
    painter.restore();
    // Both circles go into one path because a QPainterPath fills by the odd-even rule by default:
    // the inner circle becomes a hole.
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 7, 7);
    ring.addEllipse(QPointF(12, 12), 3, 3);
    painter.drawPath(ring);
}

void drawSyncArrows(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(5, 5, 14, 14);
    // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock, hence
    // the factor 16. The arcs run from 30 to 180 and from 210 to 360 degrees, with gaps of 30
    // between them.
    painter.drawArc(circle, 30 * 16, 150 * 16);
    painter.drawArc(circle, 210 * 16, 150 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // `tip` is the middle of the head's base; the point lies 3.5 units further on. The sine is
    // negated because y grows downwards. For 270 degrees `along` is (0, 1), so the head at (5, 12)
    // points to (5, 15.5) and its base spans x 1.5 to 8.5.
    const auto arrowHead = [&painter](QPointF tip, double angleDegrees) {
        const double radians = angleDegrees * M_PI / 180;
        const QPointF along(std::cos(radians), -std::sin(radians));
        const QPointF across(-along.y(), along.x());
        QPainterPath head;
        head.moveTo(tip + along * 3.5);
        head.lineTo(tip + across * 3.5);
        head.lineTo(tip - across * 3.5);
        head.closeSubpath();
        painter.drawPath(head);
    };
    // Heads at the counter-clockwise ends of the two arcs (180 and 360 degrees).
    arrowHead(QPointF(5, 12), 270);
    arrowHead(QPointF(19, 12), 90);
}

void drawCalendar(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 1.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(4, 5.5, 16, 14.5), 1.5, 1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(4, 5.5, 16, 4));
    painter.drawRect(QRectF(7.5, 3, 2, 4));
    painter.drawRect(QRectF(14.5, 3, 2, 4));
    // Three columns of two squares, below the filled band that ends at y 9.5.
    for (const double x : {7.0, 11.0, 15.0}) {
        for (const double y : {12.0, 15.5}) {
            painter.drawRect(QRectF(x, y, 2, 2));
        }
    }
}

void drawEye(QPainter& painter, const QColor& color, bool struckThrough) {
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath outline;
    outline.moveTo(2.5, 12);
    // A quadratic curve gets only halfway to its control point, so controls at y 2 and 22 put the
    // lids at 7 and 17.
    outline.quadTo(12, 2, 21.5, 12);
    outline.quadTo(12, 22, 2.5, 12);
    painter.drawPath(outline);
    painter.setBrush(color);
    // The outline's pen is still set, so the pupil comes out 0.9 wider than its radius of 3.
    painter.drawEllipse(QPointF(12, 12), 3, 3);
    if (struckThrough) {
        painter.drawLine(QPointF(4, 4), QPointF(20, 20));
    }
}

// A padlock; `open` lifts the shackle off its right post.
void drawLock(QPainter& painter, const QColor& color, bool open) {
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(8, 11);
    shackle.lineTo(8, 7.5);
    // The arc starts at its left end, and the negative sweep takes it clockwise over the top to
    // (16, 7.5). A positive sweep would bulge downwards instead.
    shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
    // Closed, the right leg runs down to the body at 11. Open, the line turns back up, so the leg
    // stops near 7.5 and a gap stays above the body.
    shackle.lineTo(16, open ? 6 : 11);
    painter.drawPath(shackle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
}

// `centre` lies in the gap between head and shoulders: at scale 1 the head ends one unit above it,
// and the shoulders start one unit below it and end eight below.
void drawPerson(QPainter& painter, const QColor& color, QPointF centre, double scale) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre + QPointF(0, -4.5 * scale), 3.5 * scale, 3.5 * scale);
    // Half a turn from three o'clock gives the upper half of the circle, so the figure ends at
    // half the rectangle's height.
    painter.drawPie(QRectF(centre.x() - 7 * scale, centre.y() + 1 * scale, 14 * scale, 14 * scale),
                    0, 180 * 16);
}

void drawMagnifier(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(10, 10), 6, 6);
    // The handle starts about 6.4 units from the lens's centre, so it meets the rim of radius 6
    // without entering the glass.
    painter.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
}

void drawCopy(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Only the left and top edges of the back sheet are drawn. The front sheet has no fill to hide
    // lines behind it, so a full outline would show through.
    QPainterPath back;
    back.moveTo(5, 16);
    back.lineTo(5, 4);
    back.lineTo(15, 4);
    painter.drawPath(back);
    painter.drawRoundedRect(QRectF(9, 8, 11, 13), 1.5, 1.5);
}

void drawCheckMark(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF tick[] = {QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)};
    painter.drawPolyline(tick, 3);
}

// A statement page whose lines are ticked off.
void drawTickedStatement(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(4.5, 3, 15, 18), 1.5, 1.5);
    painter.drawLine(QPointF(8, 7.5), QPointF(16, 7.5));
    painter.drawLine(QPointF(8, 11), QPointF(16, 11));
    painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF tick[] = {QPointF(8.5, 15.5), QPointF(11, 18), QPointF(16, 13)};
    painter.drawPolyline(tick, 3);
}

// Three bars of a bar chart on a base line.
void drawBarChart(QPainter& painter, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRect(QRectF(4, 19, 16, 2));
    // The bars end at y 18 (12 + 6, 5 + 13, 9 + 9), one unit above the base line. A new height
    // needs a new top as well.
    painter.drawRect(QRectF(5.5, 12, 3.5, 6));
    painter.drawRect(QRectF(10.25, 5, 3.5, 13));
    painter.drawRect(QRectF(15, 9, 3.5, 9));
}

// A printer with a sheet in it and a sheet coming out.
void drawPrinter(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(7, 3.5, 10, 5));
    painter.drawRect(QRectF(7, 14, 10, 6.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The odd-even rule cuts the second rectangle out of the body where they overlap, which keeps
    // the lower sheet visible. Its sides, 7.9 and 16.1, are the inner edges of the sheet's 1.8
    // wide outline.
    QPainterPath body;
    body.addRoundedRect(QRectF(3, 8.5, 18, 8), 1.5, 1.5);
    body.addRect(QRectF(7.9, 13.1, 8.2, 4));
    painter.drawPath(body);
}

// Expects a painter already scaled to the grid. The painter keeps its pen and brush between calls,
// so a new case has to set both itself or call a helper that does. A shape without a case draws
// nothing and its icon stays transparent.
void drawShape(QPainter& painter, IconShape shape, const QColor& color) {
    switch (shape) {
    case IconShape::add:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRect(QRectF(11, 5, 2.4, 14));
        painter.drawRect(QRectF(5, 10.8, 14, 2.4));
        return;
    case IconShape::subtract:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The same bar as the crossbar of `add`, so the two icons line up side by side.
        painter.drawRect(QRectF(5, 10.8, 14, 2.4));
        return;
    case IconShape::calendar:
        drawCalendar(painter, color);
        return;
    case IconShape::edit:
        drawPencil(painter, color);
        return;
    case IconShape::remove:
        drawBin(painter, color);
        return;
    case IconShape::filterOutlined:
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(funnel());
        return;
    case IconShape::filterFilled:
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        painter.drawPath(funnel());
        return;
    case IconShape::settings:
        drawGear(painter, color);
        return;
    case IconShape::sync:
        drawSyncArrows(painter, color);
        return;
    case IconShape::fileImport:
        drawTrayArrow(painter, color, true);
        return;
    case IconShape::fileExport:
        drawTrayArrow(painter, color, false);
        return;
    case IconShape::visibility:
        drawEye(painter, color, false);
        return;
    case IconShape::visibilityOff:
        drawEye(painter, color, true);
        return;
    case IconShape::lock:
        drawLock(painter, color, false);
        return;
    case IconShape::lockOpen:
        drawLock(painter, color, true);
        return;
    case IconShape::lockReset:
        // The padlock is shrunk to 0.65 to fit inside the arc: its body spans 4 + 5 * 0.65 = 7.25
        // to 16.35 across. The pen shrinks with it, and restore() lets the arc be drawn at full
        // size.
        painter.save();
        painter.translate(4, 5);
        painter.scale(0.65, 0.65);
        drawLock(painter, color, false);
        painter.restore();
        painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // From 120 degrees, a sweep of 300 ends at 420, which is 60, so the circle stays open at
        // the top.
        painter.drawArc(QRectF(2, 2, 20, 20), 120 * 16, 300 * 16);
        return;
    case IconShape::account:
        drawPerson(painter, color, QPointF(12, 10), 1.0);
        return;
    case IconShape::personSettings:
        drawPerson(painter, color, QPointF(10, 10), 0.9);
        painter.save();
        // The gear's own centre (12, 12) lands at 12 + 12 * 0.45 = 17.4 both ways, which puts it
        // in the lower right corner.
        painter.translate(12, 12);
        painter.scale(0.45, 0.45);
        drawGear(painter, color);
        painter.restore();
        return;
    case IconShape::switchAccount:
        drawPerson(painter, color, QPointF(9, 9), 0.75);
        drawPerson(painter, color, QPointF(16, 13), 0.75);
        return;
    case IconShape::search:
        drawMagnifier(painter, color);
        return;
    case IconShape::copy:
        drawCopy(painter, color);
        return;
    case IconShape::check:
        drawCheckMark(painter, color);
        return;
    case IconShape::reconcile:
        drawTickedStatement(painter, color);
        return;
    case IconShape::chart:
        drawBarChart(painter, color);
        return;
    case IconShape::print:
        drawPrinter(painter, color);
        return;
    }
}

QPixmap renderShape(IconShape shape, const QColor& color, int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it has to be cleared before the shape is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cast keeps the division from being done in integers, where 16 / 24 would be 0. A size of
    // 16 gives a scale of 0.67, and 48 gives 2.
    painter.scale(double(size) / gridSize, double(size) / gridSize);
    drawShape(painter, shape, color);
    return pixmap;
}

} // namespace

// Draws the shape anew for four sizes, in a normal and a disabled colour, so small icons are not
// shrunk from larger ones. The colour is fixed in the pixmaps: another colour needs another icon.
QIcon makeIcon(IconShape shape, QColor color) {
    QIcon icon;
    QColor disabled = color;
    // This replaces the alpha of the given colour and does not multiply it.
    disabled.setAlphaF(0.38f);
    for (const int size : {16, 24, 32, 48}) {
        icon.addPixmap(renderShape(shape, color, size), QIcon::Normal);
        icon.addPixmap(renderShape(shape, disabled, size), QIcon::Disabled);
    }
    return icon;
}
