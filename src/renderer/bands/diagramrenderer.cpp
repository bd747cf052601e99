/*
 * Lays out a chord diagram inside a rectangle and paints it. drawDiagram calls computeMetrics
 * first, so the painting steps share one DiagramMetrics and one Pass and take their positions from
 * dotRect and labelRect. The layers go from back to front: background, grid, nut or fret number,
 * then fingering, so that the marks cover the lines and the labels cover the marks. The option
 * bits and the five colours persist between calls; the layout is computed afresh for each drawing.
 */
#include "renderer/bands/diagramrenderer.h"

#include "kv/chorddiagram.h"
#include "renderer/interfaces/kvpainter.h"

#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int InvalidFret = kv::chord::Diagram::InvalidFret;

// Halves go towards plus infinity, also below zero: 2.5 gives 3 and -2.5 gives -2, where
// std::round would give -3.
int roundHalfUp(double value)
{
    return int(std::floor(value + 0.5));
}

QFont pixelFont(int pixels)
{
    QFont font;
    // Qt refuses a pixel size of zero or less, which a very small diagram would otherwise ask for.
    font.setPixelSize(std::max(1, pixels));
    return font;
}

// A negative finger stands for a position without fingering: it shows as a dash in the row below
// the strings but leaves a dot blank. Numbers above 4 give an empty text too, and drawFingerLabel
// draws nothing for an empty text.
QString fingerText(int finger, bool below)
{
    if (finger < 0)
        return below ? QStringLiteral("-") : QString();
    if (finger == 0)
        return QStringLiteral("T");
    if (finger <= 4)
        return QString::number(finger);
    return QString();
}

} // namespace

// The colour indexes are 0 background, 1 grid and nut, 2 fret number and string labels, 3 dots,
// crosses, barres and the finger labels below the strings, 4 finger labels inside the dots.
DiagramRenderer::DiagramRenderer(int options, QObject* parent)
    : QObject(parent),
      m_options(options), m_colors{QColor(Qt::white), QColor(Qt::black), QColor(Qt::black),
                                   QColor(Qt::black), QColor(Qt::white)}
{
}

DiagramRenderer::~DiagramRenderer() = default;

void DiagramRenderer::setOption(int option, bool on)
{
    // Mask of the bits to clear before the option is set: the option itself and, for the exclusive
    // ones, its partner. With options 17 (1 and 16), switching on 2 gives mask 3, leaves 16 and
    // ends at 18. A combination such as 3 matches no branch and is ignored.
    int pair = 0;
    if (option == FingeringBelow || option == NoteNamesBelow)
        pair = FingeringBelow | NoteNamesBelow;
    else if (option == BarreWithoutDots || option == ArcBarre)
        pair = BarreWithoutDots | ArcBarre;
    else if (option == ThickGrid || option == Monochrome)
        pair = option;
    else
        return;
    m_options &= ~pair;
    if (on)
        m_options |= option;
}

void DiagramRenderer::setColor(int index, const QColor& color)
{
    if (index >= 0 && index < 5)
        m_colors[index] = color;
}

QColor DiagramRenderer::colorFor(int index) const
{
    // Monochrome overrides the stored colours without changing them, so they return when the
    // option is cleared.
    if (has(Monochrome))
        return QColor(Qt::black);
    return m_colors[index];
}

std::optional<DiagramMetrics>
DiagramRenderer::computeMetrics(float scale, const kv::chord::Diagram& diagram, QRect rect)
{
    // The spacings below divide by strings - 1 and by rows, so smaller counts must be turned away
    // here.
    const int strings = diagram.stringCount();
    const int rows = diagram.spanLimit();
    if (strings < 2 || rows < 1)
        return std::nullopt;
    DiagramMetrics m;
    const int w = rect.width();
    const int h = rect.height();
    const int side = std::min(w, h);
    if (side <= 0)
        return std::nullopt;
    m.square = QRect(rect.left() + (w - side) / 2, rect.top() + (h - side) / 2, side, side);
    // The grid takes six tenths of the square's side across and seven tenths down, cut to whole
    // units before dividing. A side of 100 with six strings and five rows gives a string spacing
    // of 60 / 5 = 12 and a fret spacing of 70 / 5 = 14.
    m.stringSpacing = double(6 * side / 10) / double(strings - 1);
    m.fretSpacing = double(7 * side / 10) / double(rows);
    // The side as it appears at the painter's scale decides how much of a row a dot fills. With a
    // row of 14, a side of 100 at scale 1 gives dots of 8.4, and at scale 0.5 (50, so factor 0.4)
    // dots of 5.6.
    const double k = double(side) * double(scale);
    m.dotSize = m.fretSpacing * (k < 40.0 ? 0.3 : k < 70.0 ? 0.4 : 0.6);

    // The integer grid size is centred in the square. In the example of side 100 at the origin it
    // is 60 by 70 with its top left corner at (20, 15).
    const int gridWidth = int(double(strings - 1) * m.stringSpacing);
    const int gridHeight = int(double(rows) * m.fretSpacing);
    const int gridLeft = m.square.left() + (side - gridWidth) / 2;
    const int gridTop = m.square.top() + (side - gridHeight) / 2;
    m.gridSize = QSize(gridWidth, gridHeight);
    m.gridTopLeft = QPoint(gridLeft, gridTop);
    m.gridTopRight = QPoint(gridLeft + gridWidth, gridTop);
    m.gridBottomLeft = QPoint(gridLeft, gridTop + gridHeight);
    m.gridBottomRight = QPoint(gridLeft + gridWidth, gridTop + gridHeight);

    // The nut lies directly on top of the grid and is at least 2 thick. A QRect built from two
    // points includes both, hence the - 1 on the right and bottom, which makes it exactly
    // gridWidth wide and nut high.
    const int nut = std::max(gridHeight / 50, 2);
    m.nutRect =
        QRect(QPoint(gridLeft, gridTop - nut), QPoint(gridLeft + gridWidth - 1, gridTop - 1));
    // Room between the square's top and the nut. It limits the height of the fret number's box:
    // with 13 above and a string spacing of 12, the box is 3 * 12 / 4 = 9 high.
    const int above = (gridTop - nut) - m.square.top();
    const int space = 3 * std::min(int(m.stringSpacing), above) / 4;
    // The fret number stands in the margin left of the grid. In a small square the box takes the
    // height of about the whole first row instead of the reduced one.
    if (side > 50)
        m.baseFretRect =
            QRect(m.square.left(), gridTop + space / 4, gridLeft - m.square.left(), space);
    else
        m.baseFretRect = QRect(QPoint(m.square.left(), gridTop + 1),
                               QPoint(gridLeft - 1, gridTop + int(m.fretSpacing)));

    // The font sizes include the painter's scale, unlike the rectangles, which stay in logical
    // units. The fret number and the labels below have minimum sizes of 7 and 8 times the scale;
    // the text in the dots just follows the dot size.
    m.baseFretFont =
        pixelFont(std::max(roundHalfUp(0.9 * m.baseFretRect.height() * scale), int(7.0f * scale)));
    m.labelFont = pixelFont(std::max(int(0.5 * scale * m.fretSpacing), int(8.0f * scale)));
    m.dotFont = pixelFont(roundHalfUp(0.7 * scale * m.dotSize));
    m.textOption = QTextOption(Qt::AlignCenter);
    return m;
}

// Frets count from 1 at the top row, and the dot is centred on the string and in the middle of its
// row. Open strings and InvalidFret are centred between the square's top and the nut instead. In
// the example grid, string 2 at fret 3 has its centre at x 20 + 24 = 44 and its top at 15 + 28 +
// 2.8 = 45.8.
QRectF DiagramRenderer::dotRect(const DiagramMetrics& m, int string, int fret)
{
    const double x = m.gridTopLeft.x() + string * m.stringSpacing;
    double top = 0.0;
    if (fret != 0 && fret != InvalidFret)
        top = m.gridTopLeft.y() + m.fretSpacing * (fret - 1) + (m.fretSpacing - m.dotSize) / 2.0;
    else
        top = m.square.top() + (double(m.nutRect.top() - m.square.top()) - m.dotSize) / 2.0;
    return QRectF(x - m.dotSize / 2.0, top, m.dotSize, m.dotSize);
}

// One string spacing wide and centred on the string, so neighbouring labels do not overlap as
// boxes. The height is the space under the grid, shifted by half of what that space exceeds a fret
// spacing.
QRectF DiagramRenderer::labelRect(const DiagramMetrics& m, int string)
{
    const double x = m.gridTopLeft.x() + string * m.stringSpacing;
    const double below = double(m.square.bottom() - m.gridBottomLeft.y());
    return QRectF(x - m.stringSpacing / 2.0,
                  m.gridBottomLeft.y() + 1 + (below - m.fretSpacing) / 2.0, m.stringSpacing, below);
}

void DiagramRenderer::drawDiagram(const kv::chord::Diagram& diagram, KVPainter* painter, QRect rect,
                                  float nutScale, const DiagramStringLabeler* labeler)
{
    m_nutScale = nutScale;
    // This has to stay ahead of save(), so that the early return leaves the painter without an
    // unmatched saved state.
    const std::optional<DiagramMetrics> metrics = computeMetrics(painter->scale(), diagram, rect);
    if (!metrics)
        return;
    const DiagramMetrics& m = *metrics;
    // The pass only refers to the diagram and the metrics, so it must not outlive this call.
    const Pass pass{diagram, painter, m, labeler};
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, !has(Monochrome));
    if (!has(Monochrome))
        painter->fillRect(m.square, QBrush(colorFor(0)));
    drawGrid(pass);
    // Base fret 0 shows the nut. Its top stays fixed and nutScale stretches it downwards, over the
    // grid's first line. A higher base fret shows the fret number of the first row instead, which
    // is baseFret + 1: a base fret of 4 is written as 5.
    if (diagram.baseFret() == 0) {
        painter->setPen(colorFor(1));
        painter->setBrush(QBrush(colorFor(1)));
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawRectPolygon(QRectF(m.nutRect.left(), m.nutRect.top(), m.nutRect.width(),
                                        double(m.nutRect.height()) * double(nutScale)));
    } else if (diagram.baseFret() > 0) {
        painter->setPen(colorFor(2));
        painter->setFont(m.baseFretFont);
        painter->drawText(QRectF(m.baseFretRect), QString::number(diagram.baseFret() + 1),
                          m.textOption);
    }
    drawFingering(pass);
    painter->restore();
}

void DiagramRenderer::drawGrid(const Pass& p) const
{
    const DiagramMetrics& m = p.metrics;
    p.painter->setPen(
        QPen(colorFor(1), has(ThickGrid) ? 2 : 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.painter->setRenderHint(QPainter::Antialiasing, true);
    const int top = m.gridTopLeft.y();
    const int bottom = m.gridBottomLeft.y();
    const int left = m.gridTopLeft.x();
    const int right = m.gridTopRight.x();
    for (int i = 0; i < p.diagram.stringCount(); ++i) {
        const double x = left + i * m.stringSpacing;
        p.painter->drawVerticalLine(QLineF(x, top, x, bottom), float(m.stringSpacing));
    }
    // One line more than there are rows, as both the top and the bottom edge are drawn.
    for (int j = 0; j <= p.diagram.spanLimit(); ++j) {
        const double y = top + j * m.fretSpacing;
        p.painter->drawHorizontalLine(QLineF(left, y, right, y), float(m.fretSpacing));
    }
    p.painter->setRenderHint(QPainter::Antialiasing, false);
}

void DiagramRenderer::drawFingering(const Pass& p) const
{
    if (!has(Monochrome))
        p.painter->setRenderHint(QPainter::Antialiasing, true);
    const kv::chord::Diagram& d = p.diagram;
    // Without fingering data each string gets one mark with finger -1, and no barre can arise
    // since barres are found by equal fingers.
    if (!d.fingering()) {
        for (int s = 0; s < d.stringCount(); ++s)
            drawPosition(p, Mark{d.fret(s, 1), s, -1});
        return;
    }
    for (int row = 1; row <= d.spanLimit(); ++row) {
        std::vector<Mark> marks;
        for (const auto& position : d.fingering()->positions(unsigned(row)))
            marks.push_back(Mark{row, int(position.string), position.finger});
        // Neighbouring entries with the same finger form a barre as long as the diagram authorizes
        // the bar on each string added after the first. Fingers 1, 1, 1 become one barre of three;
        // 1, 2, 1 stay three single marks, because only consecutive entries are joined. Each entry
        // ends up in exactly one group.
        std::size_t i = 0;
        while (i < marks.size()) {
            std::size_t end = i + 1;
            while (end < marks.size() && marks[end].finger == marks[i].finger &&
                   d.isBarAuthorized(marks[end].string, row))
                ++end;
            if (end - i >= 2)
                drawBarre(p, &marks[i], &marks[end - 1]);
            else
                drawPosition(p, marks[i]);
            i = end;
        }
    }
    // The rows above start at 1, so open strings and those with InvalidFret are added here,
    // without a finger.
    for (int s = 0; s < d.stringCount(); ++s) {
        const int fret = d.fret(s, 1);
        if (fret == 0 || fret == InvalidFret)
            drawPosition(p, Mark{fret, s, -1});
    }
}

void DiagramRenderer::drawPosition(const Pass& p, const Mark& mark) const
{
    const QColor c = colorFor(3);
    // With ArcBarre a string without a fret gets no cross, and the return skips its labels as
    // well.
    if (mark.fret == InvalidFret) {
        if (has(ArcBarre))
            return;
        const QRectF box = dotRect(p.metrics, mark.string, InvalidFret);
        p.painter->setPen(c);
        p.painter->drawLine(box.topLeft(), box.bottomRight());
        p.painter->drawLine(box.topRight(), box.bottomLeft());
    } else if (mark.fret == 0) {
        p.painter->setPen(c);
        p.painter->setBrush(Qt::NoBrush);
        p.painter->drawEllipse(dotRect(p.metrics, mark.string, 0));
    } else {
        p.painter->setPen(c);
        p.painter->setBrush(QBrush(c));
        p.painter->drawEllipse(dotRect(p.metrics, mark.string, mark.fret));
    }
    // The labels come after the shape, for the finger number may stand on the filled dot.
    drawFingerLabel(p, mark);
    drawStringLabel(p, mark);
}

void DiagramRenderer::drawBarre(const Pass& p, const Mark* first, const Mark* last) const
{
    const DiagramMetrics& m = p.metrics;
    // The marks may run in either string order, so the ends are sorted by string before any
    // geometry. Only the arc uses the higher end's position.
    const Mark& lo = first->string <= last->string ? *first : *last;
    const Mark& hi = first->string <= last->string ? *last : *first;
    const QColor c = colorFor(3);
    p.painter->setPen(c);
    p.painter->setBrush(QBrush(c));
    if (has(ArcBarre)) {
        const QPointF cLo = dotRect(m, lo.string, lo.fret).center();
        const QPointF cHi = dotRect(m, hi.string, hi.fret).center();
        // Raises the arc's ends above the dots by half a row and the nut's height. For row 1 of
        // the example, the centre at 22 less 9 gives 13, the top of the nut.
        const double lift = m.nutRect.height() + m.fretSpacing / 2.0;
        const QPointF p1(cLo.x(), cLo.y() - lift);
        const QPointF p2(cHi.x(), cHi.y() - lift);
        const double dx = cHi.x() - cLo.x();
        const QPointF c1(cLo.x() + dx / 4.0, p1.y() - m.fretSpacing / 2.0);
        const QPointF c2(cLo.x() + 3.0 * dx / 4.0, p1.y() - m.fretSpacing / 2.0);
        // The way back uses the same control points a quarter row lower and in reverse order. Both
        // curves meet at the ends, which makes a crescent, thickest in the middle.
        const QPointF down(0.0, m.fretSpacing / 4.0);
        QPainterPath path(p1);
        path.cubicTo(c1, c2, p2);
        path.cubicTo(c2 + down, c1 + down, p1);
        p.painter->drawPath(path);
    } else {
        // A bar with round ends: a circle on the lowest string, a rectangle from its centre to the
        // grid's right edge, and a circle centred on that edge. It thus runs to the last string
        // whichever string hi is on.
        const double x1 = m.gridTopLeft.x() + lo.string * m.stringSpacing - m.dotSize / 2.0;
        const double y1 = dotRect(m, lo.string, lo.fret).top();
        const double right = m.gridTopRight.x();
        p.painter->drawEllipse(QRectF(x1, y1, m.dotSize, m.dotSize));
        p.painter->drawRect(
            QRectF(x1 + m.dotSize / 2.0, y1, right - (x1 + m.dotSize / 2.0), m.dotSize));
        p.painter->drawEllipse(QRectF(right - m.dotSize / 2.0, y1, m.dotSize, m.dotSize));
    }
    // first and last point into one contiguous array, and last is included. drawPosition draws the
    // labels itself, so only the variant without dots calls them directly.
    for (const Mark* mark = first; mark <= last; ++mark) {
        if (has(BarreWithoutDots)) {
            drawFingerLabel(p, *mark);
            drawStringLabel(p, *mark);
        } else {
            drawPosition(p, *mark);
        }
    }
}

void DiagramRenderer::drawFingerLabel(const Pass& p, const Mark& mark) const
{
    const bool below = has(FingeringBelow);
    const QString text = fingerText(mark.finger, below);
    if (text.isEmpty())
        return;
    p.painter->setRenderHint(QPainter::TextAntialiasing, !has(Monochrome));
    if (below) {
        p.painter->setPen(colorFor(3));
        p.painter->setFont(p.metrics.labelFont);
        p.painter->drawText(labelRect(p.metrics, mark.string), text, p.metrics.textOption);
    } else {
        p.painter->setPen(colorFor(4));
        p.painter->setFont(p.metrics.dotFont);
        p.painter->drawText(dotRect(p.metrics, mark.string, mark.fret), text, p.metrics.textOption);
    }
}

void DiagramRenderer::drawStringLabel(const Pass& p, const Mark& mark) const
{
    // The size test uses the square's width at the painter's scale: a square of 100 at scale 0.5
    // gives 50 and still gets no labels.
    if (!p.labeler || !has(NoteNamesBelow) || mark.fret == InvalidFret ||
        double(p.painter->scale()) * p.metrics.square.width() <= 50.0)
        return;
    // Rows are relative to the base fret, while the labeler wants absolute frets: row 2 over a
    // base fret of 4 is fret 6. An open string stays 0 whatever the base fret.
    const int fret = mark.fret == 0 ? 0 : p.diagram.baseFret() + mark.fret;
    p.painter->setRenderHint(QPainter::TextAntialiasing, !has(Monochrome));
    p.painter->setPen(colorFor(2));
    p.painter->setFont(p.metrics.labelFont);
    p.painter->drawText(labelRect(p.metrics, mark.string),
                        p.labeler->label(unsigned(mark.string), unsigned(fret)),
                        p.metrics.textOption);
}
