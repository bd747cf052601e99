#include "instrumentimages.h"

#include "imagesink.h"
#include "skinpalette.h"
#include "skinshapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <functional>

namespace {

// Geometry the instrument view draws notes with: string rows and fret centres.
constexpr int kStringRows[] = {6, 20, 33, 47, 61, 74, 88, 101};
constexpr int kFretCentres[] = {8,   34,  84,  126, 164, 198, 231, 262, 291, 318, 344, 369, 393,
                                416, 437, 458, 478, 499, 519, 538, 556, 573, 588, 602, 616};
constexpr int kBoardWidth = 624;

QImage paint(int w, int h, const std::function<void(QPainter&)>& body)
{
    QImage image = SkinShapes::canvas(w, h);
    QPainter p(&image);
    SkinShapes::prepare(p);
    body(p);
    return image;
}

QImage pianoOctave()
{
    using namespace skinpalette;
    // Seven white keys of 12 pixels; black keys sit on the boundaries after C, D, F, G, A.
    return paint(84, 54, [](QPainter& p) {
        for (int i = 0; i < 7; ++i) {
            QLinearGradient g(0, 0, 0, 54);
            g.setColorAt(0, SkinShapes::mix(paper, lcdBottom, 0.35));
            g.setColorAt(0.15, paper);
            g.setColorAt(0.93, paper);
            g.setColorAt(1, SkinShapes::mix(paper, lcdBottom, 0.6));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(QRectF(i * 12 + 0.5, -3, 11, 56.5), 2, 2);
            p.fillRect(QRectF(i * 12 + 11.5, 0, 1, 54), SkinShapes::withAlpha(outline, 150));
        }
        for (int i : {0, 1, 3, 4, 5}) {
            const QRectF key(i * 12 + 8, 0, 8, 32);
            QLinearGradient g(key.topLeft(), key.topRight());
            g.setColorAt(0, deep);
            g.setColorAt(0.5, raised);
            g.setColorAt(1, deep);
            p.setBrush(g);
            p.setPen(QPen(outline, 1));
            p.drawRoundedRect(key.adjusted(0.5, -2, -0.5, -0.5), 1.5, 1.5);
            p.fillRect(QRectF(key.left() + 2, key.bottom() - 5, 4, 3),
                       SkinShapes::withAlpha(Qt::white, 40));
        }
        p.fillRect(QRect(0, 0, 84, 2), SkinShapes::withAlpha(Qt::black, 120));
    });
}

// Fret wires lie halfway between the fret centres; the nut before fret 1.
qreal fretWire(int k)
{
    return (kFretCentres[k] + kFretCentres[k + 1]) / 2.0;
}

QImage fretboard(int strings, int height, bool shortDrone)
{
    using namespace skinpalette;
    return paint(kBoardWidth, height, [&](QPainter& p) {
        const int first = kStringRows[0];
        const int last = kStringRows[strings - 1];
        const QRectF board(0, first - 5, kBoardWidth, last - first + 12);
        // Background around the board.
        p.fillRect(QRect(0, 0, kBoardWidth, height), base);
        QLinearGradient g(board.topLeft(), board.bottomLeft());
        g.setColorAt(0, woodLight);
        g.setColorAt(1, wood);
        p.fillRect(board, g);
        // Grain.
        p.setPen(QPen(SkinShapes::withAlpha(Qt::black, 28), 1));
        for (int i = 0; i < 9; ++i) {
            const qreal y = board.top() + 3 + i * (board.height() - 6) / 8.0;
            QPainterPath grain;
            grain.moveTo(0, y);
            grain.cubicTo(200, y + 1.5, 420, y - 1.5, kBoardWidth, y + 0.5);
            p.drawPath(grain);
        }
        // Position markers between fret wires.
        p.setPen(Qt::NoPen);
        p.setBrush(SkinShapes::withAlpha(paper, 200));
        const qreal mid = (first + last) / 2.0;
        for (int fret : {3, 5, 7, 9, 15, 17, 19, 21}) {
            const qreal x = kFretCentres[fret];
            p.drawEllipse(QPointF(x, mid), 3.2, 3.2);
        }
        for (int fret : {12, 24}) {
            const qreal x = kFretCentres[fret];
            const qreal off = (last - first) / 4.0;
            p.drawEllipse(QPointF(x, mid - off), 3.2, 3.2);
            p.drawEllipse(QPointF(x, mid + off), 3.2, 3.2);
        }
        // Nut and fret wires.
        p.fillRect(QRectF(fretWire(0) - 2.5, board.top(), 5, board.height()), paper);
        for (int k = 1; k < 24; ++k) {
            const qreal x = fretWire(k);
            p.fillRect(QRectF(x - 1.5, board.top(), 3, board.height()), fretMetal);
            p.fillRect(QRectF(x + 0.5, board.top(), 1, board.height()),
                       SkinShapes::withAlpha(Qt::black, 80));
        }
        // Strings, thicker towards the lowest (bottom) row.
        for (int row = 0; row < strings; ++row) {
            const qreal y = kStringRows[row] + 0.5;
            const qreal thick = 0.9 + 1.3 * row / qMax(1, strings - 1);
            qreal x0 = 0;
            if (shortDrone && row == strings - 1) {
                // The short drone string starts at its own peg by the fifth fret.
                x0 = fretWire(4) + 4;
                p.setBrush(paper);
                p.setPen(QPen(outline, 1));
                p.drawEllipse(QPointF(x0, y), 3.5, 3.5);
                p.setPen(Qt::NoPen);
            }
            p.fillRect(QRectF(x0, y - thick / 2 + 0.8, kBoardWidth - x0, thick),
                       SkinShapes::withAlpha(Qt::black, 90));
            p.fillRect(QRectF(x0, y - thick / 2, kBoardWidth - x0, thick), stringMetal);
        }
        // Board edges.
        p.fillRect(QRectF(0, board.top(), kBoardWidth, 1), SkinShapes::withAlpha(Qt::white, 50));
        p.fillRect(QRectF(0, board.bottom() - 1, kBoardWidth, 1), outline);
    });
}

QImage leftHanded()
{
    using namespace skinpalette;
    return paint(25, 25, [](QPainter& p) {
        SkinShapes::panel(p, QRectF(0, 0, 25, 25), 4, raisedLight, raised, outline);
        // A small fretboard with the nut on the right and a mirror arrow above.
        p.fillRect(QRectF(4, 12, 17, 9), wood.lighter(130));
        p.fillRect(QRectF(18, 12, 2, 9), paper);
        p.setPen(QPen(stringMetal, 0.8));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(4, 13.5 + i * 2), QPointF(21, 13.5 + i * 2));
        p.setPen(QPen(fretMetal, 1));
        for (int x : {8, 12, 15})
            p.drawLine(QPointF(x, 12), QPointF(x, 21));
        QPainterPath arrows;
        arrows.moveTo(5, 6);
        arrows.lineTo(20, 6);
        QPainterPath shape = SkinShapes::strokeOf(arrows, 1.5);
        shape = shape.united(SkinShapes::triangle(QRectF(3, 3, 4, 6), false));
        shape = shape.united(SkinShapes::triangle(QRectF(18, 3, 4, 6), true));
        p.setPen(Qt::NoPen);
        SkinShapes::fillWithShadow(p, shape, accent);
    });
}

// Three staves in the zones the track dialog fills over unchecked staves:
// slash (top), standard notation (middle), tablature (bottom).
QImage stavesPreview()
{
    using namespace skinpalette;
    return paint(264, 96, [](QPainter& p) {
        p.fillRect(QRect(0, 0, 264, 96), paper);
        p.setPen(QPen(lineLight, 1));
        auto staff = [&](int top, int lines, int spacing) {
            for (int i = 0; i < lines; ++i)
                p.drawLine(QPointF(8, top + i * spacing + 0.5),
                           QPointF(256, top + i * spacing + 0.5));
            p.drawLine(QPointF(8.5, top), QPointF(8.5, top + (lines - 1) * spacing));
            p.drawLine(QPointF(255.5, top), QPointF(255.5, top + (lines - 1) * spacing));
        };
        // Slash staff: one line with rhythm slashes.
        p.drawLine(QPointF(8, 11.5), QPointF(256, 11.5));
        p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i < 8; ++i) {
            const qreal x = 40 + i * 27;
            p.drawLine(QPointF(x - 3, 15), QPointF(x + 3, 8));
            p.setPen(QPen(ink, 1));
            p.drawLine(QPointF(x + 3, 8), QPointF(x + 3, 0.5));
            p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::FlatCap));
        }
        // Standard staff with a clef-like mark and a phrase of notes.
        p.setPen(QPen(lineLight, 1));
        staff(32, 5, 5);
        SkinShapes::drawText(p, QRectF(14, 31, 12, 11), Qt::AlignCenter, QStringLiteral("4"), 12,
                             true, ink);
        SkinShapes::drawText(p, QRectF(14, 41, 12, 11), Qt::AlignCenter, QStringLiteral("4"), 12,
                             true, ink);
        const int steps[] = {6, 4, 3, 2, 4, 5, 3, 1};
        for (int i = 0; i < 8; ++i) {
            const qreal x = 42 + i * 27;
            const qreal y = 32 + steps[i] * 2.5;
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.save();
            p.translate(x, y);
            p.rotate(-20);
            p.drawEllipse(QPointF(0, 0), 3.4, 2.4);
            p.restore();
            p.setPen(QPen(ink, 1));
            p.drawLine(QPointF(x + 3, y - 0.5), QPointF(x + 3, y - 15));
        }
        // Tablature with fret numbers.
        p.setPen(QPen(lineLight, 1));
        staff(68, 6, 5);
        SkinShapes::drawText(p, QRectF(11, 68, 14, 26), Qt::AlignCenter, QStringLiteral("T\nA\nB"),
                             7, true, ink);
        const int frets[][2] = {{5, 3}, {3, 2}, {2, 0}, {4, 2}, {3, 3}, {1, 2}, {2, 5}, {0, 3}};
        for (int i = 0; i < 8; ++i) {
            const qreal x = 42 + i * 27;
            const qreal y = 68 + frets[i][0] * 5;
            p.setPen(Qt::NoPen);
            p.setBrush(paper);
            p.drawRect(QRectF(x - 3, y - 3, 6, 6));
            SkinShapes::drawText(p, QRectF(x - 5, y - 5, 10, 10), Qt::AlignCenter,
                                 QString::number(frets[i][1]), 8, true, ink);
        }
    });
}

} // namespace

void InstrumentImages::render(ImageSink& sink)
{
    sink.add(QStringLiteral("toolsImages/images/Piano.png"), pianoOctave());
    const int heights[] = {56, 70, 83, 96, 109};
    for (int strings = 4; strings <= 8; ++strings) {
        sink.add(QStringLiteral("toolsImages/images/Guitar/Classic/%1.png").arg(strings),
                 fretboard(strings, heights[strings - 4], false));
    }
    sink.add(QStringLiteral("toolsImages/images/Guitar/Classic/5_short_drone.png"),
             fretboard(5, 72, true));
    sink.add(QStringLiteral("fingering/dialogs/fingering/left_handed_view.png"), leftHanded());
    sink.add(QStringLiteral("track_properties/dialogs/tracks_properties/staves_preview.png"),
             stavesPreview());
}
