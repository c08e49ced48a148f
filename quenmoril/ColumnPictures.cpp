/*
 * Paints a fixed set of small pictures chosen by index. Each picture is a function of the painter
 * alone: kPictures orders them, DrawColumnPicture scales them to the pixel size asked for, and
 * MakeImageList puts each one at 16, 24 and 32 pixels into a single QIcon. Many pictures start
 * from the rounded Swatch, and the helpers for blades, waves, trees, leaves and drops set the pen
 * and brush they draw with. Shapes drawn later cover earlier ones, so the order of calls inside a
 * picture is its layering.
 */
#include "quenmoril/ColumnPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>

namespace {

// Every picture is drawn on a 16 by 16 grid and scaled.
using Draw = void (*)(QPainter&);

// darker(150) divides the colour's brightness by 1.5, turning the fill of a swatch, leaf or drop
// into its outline.
QColor Darker(const QColor& c) { return c.darker(150); }

// A rounded square from 1.5 to 14.5: at 16 pixels the 1-wide pen falls on whole pixels, and a
// one-unit margin stays clear.
void Swatch(QPainter& p, const QColor& fill) {
    p.setPen(QPen(Darker(fill), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
}

// Five tufts of two strokes each, spreading upward from a base point: three based at y 12 and,
// between them, two smaller ones at y 7.
void Blades(QPainter& p, const QColor& color) {
    p.setPen(QPen(color, 1.1, Qt::SolidLine, Qt::RoundCap));
    for (double x : {4.0, 8.0, 12.0}) {
        p.drawLine(QPointF(x, 12), QPointF(x - 1.2, 8.5));
        p.drawLine(QPointF(x, 12), QPointF(x + 1.2, 8.5));
    }
    for (double x : {6.0, 10.0}) {
        p.drawLine(QPointF(x, 7), QPointF(x - 1, 4));
        p.drawLine(QPointF(x, 7), QPointF(x + 1, 4));
    }
}

// One stroke from x 2.5 to 13.5 along y, bending 2 units above and below it in two S-curves; the
// brush is cleared so the open path is not filled.
void Wave(QPainter& p, double y, const QColor& color, double width) {
    QPainterPath path(QPointF(2.5, y));
    path.cubicTo(QPointF(5, y - 2), QPointF(7, y + 2), QPointF(9, y));
    path.cubicTo(QPointF(11, y - 2), QPointF(12.5, y + 2), QPointF(13.5, y));
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A trunk 2 tall standing on bottom, with a crown triangle 6 wide on its top reaching up to bottom
// minus height. Tree(p, 5, 13.5, 10) gives a trunk from y 11.5 to 13.5 and a crown over x 2 to 8
// from y 3.5 down to 11.5.
void Tree(QPainter& p, double x, double bottom, double height) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 70, 30));
    p.drawRect(QRectF(x - 0.7, bottom - 2, 1.4, 2));
    p.setPen(QPen(QColor(20, 70, 25), 0.8));
    p.setBrush(QColor(35, 115, 45));
    p.drawPolygon(QPolygonF({QPointF(x, bottom - height), QPointF(x + 3, bottom - 2), QPointF(x - 3, bottom - 2)}));
}

void Grassland(QPainter& p) {
    Swatch(p, QColor(96, 176, 64));
    Blades(p, QColor(40, 110, 30));
}

void FloodPlain(QPainter& p) {
    Swatch(p, QColor(150, 176, 80));
    Wave(p, 6, QColor(40, 110, 210), 1.4);
    Wave(p, 11, QColor(40, 110, 210), 1.4);
}

void Plain(QPainter& p) {
    Swatch(p, QColor(222, 198, 112));
    p.setPen(QPen(QColor(170, 140, 60), 1));
    for (double y : {5.0, 8.0, 11.0}) p.drawLine(QPointF(3, y), QPointF(13, y));
}

void Forest(QPainter& p) {
    Swatch(p, QColor(170, 210, 140));
    Tree(p, 5, 13.5, 10);
    Tree(p, 11, 13.5, 11);
}

void Hills(QPainter& p) {
    Swatch(p, QColor(170, 200, 120));
    p.setPen(QPen(QColor(100, 65, 30), 0.9));
    p.setBrush(QColor(160, 110, 60));
    // Chord angles count sixteenths of a degree, so 0 to 180*16 is the upper half. The first
    // ellipse (y 7 to 19) gives a hill from its middle at 13 up to 7; the second, drawn after and
    // over it, rises from 12 to 5.
    p.drawChord(QRectF(1.5, 7, 9, 12), 0, 180 * 16);
    p.setBrush(QColor(140, 95, 50));
    p.drawChord(QRectF(6, 5, 8.5, 14), 0, 180 * 16);
}

void Jungle(QPainter& p) {
    Swatch(p, QColor(30, 100, 40));
    p.setPen(QPen(QColor(110, 200, 80), 1.2, Qt::SolidLine, Qt::RoundCap));
    const QPointF top(8, 6);
    // Five fronds start at one crown point; the trunk is drawn after them from the same point, so
    // its top covers their roots.
    for (const QPointF& end : {QPointF(3, 5), QPointF(4, 9), QPointF(13, 5), QPointF(12, 9), QPointF(8, 2.5)})
        p.drawLine(top, end);
    p.setPen(QPen(QColor(120, 80, 30), 1.3));
    p.drawLine(QPointF(8, 6), QPointF(8.5, 13.5));
}

void Desert(QPainter& p) {
    Swatch(p, QColor(240, 220, 160));
    p.setPen(QPen(QColor(200, 150, 70), 1.1));
    p.setBrush(Qt::NoBrush);
    // Arcs from 20 to 160 degrees draw the top of each ellipse without its sides, giving two low
    // curves; then a yellow disc of radius 1.6 is drawn at the top right.
    p.drawArc(QRectF(2, 7, 8, 6), 20 * 16, 140 * 16);
    p.drawArc(QRectF(7, 9, 7, 5), 20 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 180, 40));
    p.drawEllipse(QPointF(11.5, 4.5), 1.6, 1.6);
}

void Tundra(QPainter& p) {
    Swatch(p, QColor(180, 196, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3, 4, 5, 2.5));
    p.drawEllipse(QRectF(8, 9, 5, 2.5));
    p.setPen(QPen(QColor(90, 110, 80), 0.9));
    p.drawLine(QPointF(3.5, 12), QPointF(6, 12));
    p.drawLine(QPointF(10, 6), QPointF(12.5, 6));
}

void Mountain(QPainter& p) {
    Swatch(p, QColor(200, 225, 245));
    p.setPen(QPen(QColor(70, 70, 70), 0.9));
    p.setBrush(QColor(130, 130, 130));
    // The white cap starts at y 2.8, just under the grey peak at 2.5, so the peak's outline stays
    // visible; its lower edge zigzags.
    p.drawPolygon(QPolygonF({QPointF(8, 2.5), QPointF(14, 14), QPointF(2, 14)}));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(8, 2.8), QPointF(10.2, 7), QPointF(8.8, 6.2), QPointF(8, 7.3),
                             QPointF(7, 6.2), QPointF(5.8, 7)}));
}

void Coast(QPainter& p) {
    Swatch(p, QColor(100, 180, 230));
    Wave(p, 6, Qt::white, 1.2);
    Wave(p, 11, Qt::white, 1.2);
}

void Marsh(QPainter& p) {
    Swatch(p, QColor(110, 140, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 130, 190));
    p.drawEllipse(QRectF(2.5, 9.5, 6, 3));
    p.drawEllipse(QRectF(8.5, 4, 5, 2.5));
    p.setPen(QPen(QColor(40, 70, 30), 1, Qt::SolidLine, Qt::RoundCap));
    for (double x : {10.0, 11.5, 13.0}) p.drawLine(QPointF(x, 13), QPointF(x - 0.3, 8.5));
    p.drawLine(QPointF(4, 8), QPointF(4.3, 3.5));
}

void River(QPainter& p) {
    Swatch(p, QColor(110, 185, 80));
    QPainterPath path(QPointF(3, 2.5));
    // One cubic runs from top left to bottom right, with controls that pull it right and then left
    // into an S; the wide round-capped pen gives it its width.
    path.cubicTo(QPointF(12, 5), QPointF(3, 10), QPointF(13, 13.5));
    p.setPen(QPen(QColor(30, 90, 200), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void Lake(QPainter& p) {
    Swatch(p, QColor(110, 185, 80));
    p.setPen(QPen(QColor(20, 70, 160), 0.9));
    p.setBrush(QColor(50, 120, 215));
    p.drawEllipse(QRectF(3, 4.5, 10, 7));
}

void Cattle(QPainter& p) {
    p.setPen(QPen(QColor(200, 200, 200), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 5), QPointF(1.5, 2.5));
    p.drawLine(QPointF(12, 5), QPointF(14.5, 2.5));
    p.setPen(QPen(QColor(70, 40, 20), 0.9));
    p.setBrush(QColor(140, 85, 40));
    p.drawEllipse(QRectF(3.5, 3.5, 9, 10));
    p.setBrush(QColor(240, 200, 190));
    p.drawEllipse(QRectF(5, 9.5, 6, 4.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(6, 7), 0.8, 0.8);
    p.drawEllipse(QPointF(10, 7), 0.8, 0.8);
}

void Fish(QPainter& p) {
    p.setPen(QPen(QColor(20, 60, 120), 0.9));
    p.setBrush(QColor(70, 140, 220));
    // The tail triangle starts at x 11, inside the body ellipse (x 1 to 12.5) that is drawn after
    // it, so the tail's base is hidden.
    p.drawPolygon(QPolygonF({QPointF(11, 8), QPointF(15, 4.5), QPointF(15, 11.5)}));
    p.drawEllipse(QRectF(1, 4.5, 11.5, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(4, 7.3), 1.2, 1.2);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(4, 7.3), 0.6, 0.6);
}

void Game(QPainter& p) {
    p.setPen(QPen(QColor(110, 70, 30), 1.1, Qt::SolidLine, Qt::RoundCap));
    // side -1 and 1 mirror each antler about x 8. For side -1 the beam runs from (6, 6) up to (3,
    // 1.5), with one tine out to x 1.5 and one up to (4, 1).
    for (double side : {-1.0, 1.0}) {
        const double x = 8 + side * 2;
        p.drawLine(QPointF(x, 6), QPointF(x + side * 3, 1.5));
        p.drawLine(QPointF(x + side * 1.5, 4), QPointF(x + side * 4.5, 4));
        p.drawLine(QPointF(x + side * 2.5, 2.8), QPointF(x + side * 2, 1));
    }
    p.setPen(QPen(QColor(90, 55, 25), 0.8));
    p.setBrush(QColor(175, 115, 60));
    p.drawEllipse(QRectF(4.5, 5.5, 7, 9.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(8, 13.5), 1, 0.8);
    p.drawEllipse(QPointF(6.5, 8.5), 0.7, 0.7);
    p.drawEllipse(QPointF(9.5, 8.5), 0.7, 0.7);
}

void Gold(QPainter& p) {
    p.setPen(QPen(QColor(150, 110, 0), 0.9));
    p.setBrush(QColor(250, 200, 30));
    p.drawEllipse(QRectF(1.5, 7, 7, 6.5));
    p.drawEllipse(QRectF(7.5, 8, 7, 6));
    // The top nugget is drawn last so it overlaps the two below it, and the highlight sits on it.
    p.drawEllipse(QRectF(4.5, 2.5, 7, 6.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 245, 180));
    p.drawEllipse(QPointF(7, 4.5), 1.3, 1);
}

void Oasis(QPainter& p) {
    Swatch(p, QColor(240, 220, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 130, 215));
    p.drawEllipse(QRectF(2.5, 10, 11, 3.5));
    p.setPen(QPen(QColor(120, 80, 30), 1.2));
    p.drawLine(QPointF(7, 11), QPointF(8, 5));
    p.setPen(QPen(QColor(40, 140, 50), 1.2, Qt::SolidLine, Qt::RoundCap));
    for (const QPointF& end : {QPointF(4, 6), QPointF(5, 3), QPointF(11, 3.5), QPointF(12, 6.5)})
        p.drawLine(QPointF(8, 5), end);
}

void Sugar(QPainter& p) {
    p.setPen(QPen(QColor(60, 140, 50), 1.8, Qt::SolidLine, Qt::RoundCap));
    for (double x : {4.0, 8.0, 12.0}) p.drawLine(QPointF(x, 14.5), QPointF(x, 2));
    p.setPen(QPen(QColor(220, 230, 150), 0.9));
    for (double x : {4.0, 8.0, 12.0})
        for (double y : {5.0, 9.0, 12.5}) p.drawLine(QPointF(x - 1, y), QPointF(x + 1, y));
}

// A closed shape of two cubics, from (2, 14) out to the tip (14.5, 1.5) and back, with a straight
// vein along the diagonal between them.
void Leaf(QPainter& p, const QColor& fill, const QColor& vein) {
    QPainterPath leaf(QPointF(2, 14));
    leaf.cubicTo(QPointF(1, 6), QPointF(7, 1.5), QPointF(14.5, 1.5));
    leaf.cubicTo(QPointF(14, 9), QPointF(9, 14.5), QPointF(2, 14));
    p.setPen(QPen(Darker(fill), 0.9));
    p.setBrush(fill);
    p.drawPath(leaf);
    p.setPen(QPen(vein, 0.9));
    p.drawLine(QPointF(2.5, 13.5), QPointF(12.5, 3.5));
}

void Tobacco(QPainter& p) { Leaf(p, QColor(150, 120, 50), QColor(230, 200, 120)); }

void Fruit(QPainter& p) {
    QPainterPath banana(QPointF(2, 4));
    banana.cubicTo(QPointF(3, 12), QPointF(10, 14), QPointF(14, 9));
    // The second curve ends at the start point, which closes the crescent without closeSubpath;
    // the red disc is drawn after it, at the top right.
    banana.cubicTo(QPointF(9, 11), QPointF(5, 9), QPointF(2, 4));
    p.setPen(QPen(QColor(160, 130, 0), 0.9));
    p.setBrush(QColor(250, 220, 50));
    p.drawPath(banana);
    p.setPen(QPen(QColor(120, 20, 20), 0.9));
    p.setBrush(QColor(215, 40, 40));
    p.drawEllipse(QRectF(7.5, 1.5, 6.5, 6.5));
}

void Wheat(QPainter& p) {
    p.setPen(QPen(QColor(160, 120, 30), 1));
    p.drawLine(QPointF(8, 15), QPointF(8, 2));
    p.setPen(QPen(QColor(150, 110, 20), 0.7));
    p.setBrush(QColor(235, 190, 70));
    // Three pairs of grains: at each height one grain lies left of the stalk (x 4.5 to 8) and one
    // right of it (8 to 11.5).
    for (double y : {3.5, 6.5, 9.5}) {
        p.drawEllipse(QRectF(4.5, y, 3.5, 2.4));
        p.drawEllipse(QRectF(8, y, 3.5, 2.4));
    }
}

void Ivory(QPainter& p) {
    QPainterPath tusk(QPointF(2.5, 13));
    tusk.cubicTo(QPointF(8, 13), QPointF(13, 9), QPointF(13.5, 2));
    tusk.cubicTo(QPointF(11, 8), QPointF(7, 10), QPointF(2.5, 9.5));
    tusk.closeSubpath();
    p.setPen(QPen(QColor(150, 140, 110), 0.9));
    p.setBrush(QColor(250, 245, 225));
    p.drawPath(tusk);
}

void Wines(QPainter& p) {
    p.setPen(QPen(QColor(60, 20, 70), 0.7));
    p.setBrush(QColor(130, 40, 150));
    // Eight grapes in rows of three, two, two and one, narrowing downward; the stem is drawn last,
    // at the top.
    const QPointF grapes[] = {{5, 6},   {8, 6},  {11, 6}, {6.5, 8.8}, {9.5, 8.8},
                              {5, 11.5}, {8, 11.5}, {8, 14}};
    for (const QPointF& g : grapes) p.drawEllipse(g, 1.6, 1.6);
    p.setPen(QPen(QColor(40, 120, 40), 1.2));
    p.drawLine(QPointF(8, 4.5), QPointF(9, 1.5));
}

// A teardrop with its point at (x, y) and its round base 7.5 below; the two curves mirror each
// other about x.
void Drop(QPainter& p, double x, double y, const QColor& fill) {
    QPainterPath drop(QPointF(x, y));
    drop.cubicTo(QPointF(x + 3.2, y + 4), QPointF(x + 2.8, y + 7.5), QPointF(x, y + 7.5));
    drop.cubicTo(QPointF(x - 2.8, y + 7.5), QPointF(x - 3.2, y + 4), QPointF(x, y));
    p.setPen(QPen(Darker(fill), 0.7));
    p.setBrush(fill);
    p.drawPath(drop);
}

void Dyes(QPainter& p) {
    // Two drops hang at the top corners and a third is centred below them, reaching y 15.
    Drop(p, 4, 1.5, QColor(220, 40, 40));
    Drop(p, 12, 1.5, QColor(40, 80, 220));
    Drop(p, 8, 7.5, QColor(240, 200, 20));
}

void Furs(QPainter& p) {
    // A closed outline symmetric about x 8, with a pointed flap at each of its four corners.
    QPainterPath pelt;
    pelt.moveTo(5, 2);
    pelt.lineTo(11, 2);
    pelt.lineTo(14.5, 5);
    pelt.lineTo(12, 7);
    pelt.lineTo(12, 12);
    pelt.lineTo(14.5, 14.5);
    pelt.lineTo(8, 13);
    pelt.lineTo(1.5, 14.5);
    pelt.lineTo(4, 12);
    pelt.lineTo(4, 7);
    pelt.lineTo(1.5, 5);
    pelt.closeSubpath();
    p.setPen(QPen(QColor(80, 45, 20), 0.9));
    p.setBrush(QColor(150, 95, 50));
    p.drawPath(pelt);
    p.setPen(QPen(QColor(190, 140, 90), 0.8));
    p.drawLine(QPointF(8, 4), QPointF(8, 11));
}

void Gems(QPainter& p) {
    // The table sits at the top and the point at the bottom (8, 14.5); the lines drawn after the
    // outline mark the girdle at y 6 and the facets running to both points.
    const QPolygonF gem({QPointF(4, 2.5), QPointF(12, 2.5), QPointF(15, 6), QPointF(8, 14.5), QPointF(1, 6)});
    p.setPen(QPen(QColor(20, 90, 120), 0.9));
    p.setBrush(QColor(90, 210, 235));
    p.drawPolygon(gem);
    p.setPen(QPen(QColor(20, 120, 160), 0.7));
    p.drawLine(QPointF(1, 6), QPointF(15, 6));
    p.drawLine(QPointF(6, 6), QPointF(8, 14.5));
    p.drawLine(QPointF(10, 6), QPointF(8, 14.5));
    p.drawLine(QPointF(6, 6), QPointF(8, 2.5));
    p.drawLine(QPointF(10, 6), QPointF(8, 2.5));
}

void Incense(QPainter& p) {
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath smoke(QPointF(8, 9));
    smoke.cubicTo(QPointF(5, 7), QPointF(11, 5), QPointF(8, 3));
    smoke.cubicTo(QPointF(6.5, 2), QPointF(8, 1), QPointF(9, 0.8));
    p.drawPath(smoke);
    p.setPen(QPen(QColor(90, 55, 20), 0.9));
    p.setBrush(QColor(180, 120, 50));
    // Starting at 180 degrees and sweeping 180 gives the lower half of the ellipse (y 5 to 14), a
    // bowl from y 9.5 to 14. The smoke, drawn first, rises from just above the bowl's rim, and the
    // foot rectangle overlaps the bowl's bottom.
    p.drawChord(QRectF(2.5, 5, 11, 9), 180 * 16, 180 * 16);
    p.drawRect(QRectF(6, 13.5, 4, 1.5));
}

void Silks(QPainter& p) {
    QPainterPath cloth(QPointF(1.5, 4));
    cloth.cubicTo(QPointF(5, 1.5), QPointF(9, 6.5), QPointF(14.5, 3));
    cloth.lineTo(14.5, 11);
    cloth.cubicTo(QPointF(9, 14.5), QPointF(5, 9.5), QPointF(1.5, 12.5));
    cloth.closeSubpath();
    p.setPen(QPen(QColor(140, 30, 90), 0.9));
    p.setBrush(QColor(230, 90, 160));
    p.drawPath(cloth);
    p.setPen(QPen(QColor(255, 200, 230), 0.8));
    // The brush is cleared so the open sheen curve is only stroked and not filled in the cloth's
    // colour.
    p.setBrush(Qt::NoBrush);
    QPainterPath sheen(QPointF(3, 7.5));
    sheen.cubicTo(QPointF(6, 5.5), QPointF(9, 10), QPointF(13, 7));
    p.drawPath(sheen);
}

void Spices(QPainter& p) {
    QPainterPath chili(QPointF(4, 4));
    chili.cubicTo(QPointF(7, 3), QPointF(8, 9), QPointF(14.5, 14));
    chili.cubicTo(QPointF(6, 13), QPointF(2, 8), QPointF(4, 4));
    p.setPen(QPen(QColor(130, 10, 10), 0.9));
    p.setBrush(QColor(220, 40, 30));
    p.drawPath(chili);
    p.setPen(QPen(QColor(40, 130, 40), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(3, 1.5));
}

void BonusGrassland(QPainter& p) {
    Grassland(p);
    QPainterPath shield(QPointF(8, 3));
    shield.lineTo(12.5, 4.5);
    shield.cubicTo(QPointF(12.5, 9), QPointF(10.5, 12), QPointF(8, 13.5));
    shield.cubicTo(QPointF(5.5, 12), QPointF(3.5, 9), QPointF(3.5, 4.5));
    shield.closeSubpath();
    p.setPen(QPen(QColor(90, 60, 10), 0.9));
    p.setBrush(QColor(250, 200, 40));
    p.drawPath(shield);
}

void GoodyHuts(QPainter& p) {
    p.setPen(QPen(QColor(80, 50, 20), 0.9));
    p.setBrush(QColor(175, 120, 60));
    // The wall comes first, then a roof from y 1.5 to 9 that overhangs it on both sides, then a
    // dark door over the wall.
    p.drawRect(QRectF(3.5, 8, 9, 6.5));
    p.setBrush(QColor(230, 195, 90));
    p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 9), QPointF(1, 9)}));
    p.setBrush(QColor(60, 35, 15));
    p.drawRect(QRectF(6.8, 10.5, 2.4, 4));
}

void RuleSet(QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 90), 0.9));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 10, 13));
    p.setPen(QPen(QColor(120, 120, 160), 0.8));
    for (double y : {4.5, 7.0, 9.5}) p.drawLine(QPointF(4.5, y), QPointF(10.5, y));
    p.setPen(QPen(QColor(20, 150, 40), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Round caps and joins keep the thick check mark smooth; it runs past the page's right edge to
    // x 15.
    p.drawPolyline(QPolygonF({QPointF(7, 11.5), QPointF(9.5, 14), QPointF(15, 7.5)}));
}

// The position in this table is the picture's index: 0 is Grassland and 32 is RuleSet. Inserting
// or moving an entry changes every later index.
constexpr std::array<Draw, kPictureCount> kPictures{
    Grassland, FloodPlain, Plain,   Forest, Hills, Jungle, Desert,  Tundra,  Mountain,
    Coast,     Marsh,      River,   Lake,   Cattle, Fish,  Game,    Gold,    Oasis,
    Sugar,     Tobacco,    Fruit,   Wheat,  Ivory, Wines,  Dyes,    Furs,    Gems,
    Incense,   Silks,      Spices,  BonusGrassland, GoodyHuts, RuleSet};

} // namespace

QPixmap DrawColumnPicture(int index, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    // An index outside the table gives the transparent pixmap with nothing drawn on it.
    if (index < 0 || index >= kPictureCount) return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 16 grid onto size pixels: at 32 the factor is 2, so the grid point (8, 8) lands at
    // (16, 16).
    painter.scale(size / 16.0, size / 16.0);
    kPictures[size_t(index)](painter);
    return pixmap;
}

std::vector<QIcon> MakeImageList() {
    std::vector<QIcon> icons(kPictureCount);
    for (int i = 0; i < kPictureCount; ++i)
        for (int size : {16, 24, 32}) icons[size_t(i)].addPixmap(DrawColumnPicture(i, size));
    return icons;
}
