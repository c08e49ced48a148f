/*
 * Paints each Glyph as a 16-pixel icon of antialiased solid black shapes on a transparent pixmap;
 * Triangle makes the arrow heads of the four navigation glyphs.
 */
#include "platform/ui/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace platform::ui {
namespace {

constexpr int Size = 16;

// A triangle 6 wide, from y 3 to 13 with its tip at y 8; whichever way it points, left is its
// leftmost x. Triangle(false, 6) spans x 6 to 12, so in First it meets the bar drawn over x 4 to
// 6.
QPainterPath Triangle(bool right, double left)
{
    QPainterPath path;
    if (right) {
        path.moveTo(left, 3);
        path.lineTo(left + 6, 8);
        path.lineTo(left, 13);
    } else {
        path.moveTo(left + 6, 3);
        path.lineTo(left, 8);
        path.lineTo(left + 6, 13);
    }
    path.closeSubpath();
    return path;
}

} // namespace

QIcon GlyphIcon(Glyph glyph)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // No pen: shapes are filled only, so they keep their exact sizes; Inserting sets its own pen
    // because it draws lines.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    switch (glyph) {
    case Glyph::First:
        painter.drawRect(QRectF(4, 3, 2, 10));
        painter.drawPath(Triangle(false, 6));
        break;
    case Glyph::Prior: painter.drawPath(Triangle(false, 5)); break;
    case Glyph::Next: painter.drawPath(Triangle(true, 5)); break;
    case Glyph::Last:
        painter.drawPath(Triangle(true, 4));
        painter.drawRect(QRectF(10, 3, 2, 10));
        break;
    case Glyph::Insert:
        painter.drawRect(QRectF(3, 7, 10, 2));
        painter.drawRect(QRectF(7, 3, 2, 10));
        break;
    case Glyph::Delete: painter.drawRect(QRectF(3, 7, 10, 2)); break;
    case Glyph::Editing: // an I-beam: the record is being edited
        painter.drawRect(QRectF(7.5, 3, 1, 10));
        painter.drawRect(QRectF(5, 3, 6, 1));
        painter.drawRect(QRectF(5, 12, 6, 1));
        break;
    case Glyph::Inserting: { // an asterisk: a new record
        QPen pen(Qt::black, 1.6);
        painter.setPen(pen);
        painter.drawLine(QPointF(8, 3), QPointF(8, 13));
        painter.drawLine(QPointF(3.7, 5.5), QPointF(12.3, 10.5));
        painter.drawLine(QPointF(3.7, 10.5), QPointF(12.3, 5.5));
        break;
    }
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace platform::ui
