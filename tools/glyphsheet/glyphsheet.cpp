/*
 * Draws a contact sheet of SVG music fonts, with one block per font side by side and the same
 * glyph ids in the same cells of each block. addFont() test-loads a file and keeps just its path,
 * setRange() limits the ids, and render() loads each font again and draws cell by cell. A cell
 * shows the glyph at its relative size with its bounding box and anchors, shrunk if it would not
 * fit.
 */
#include "glyphsheet.h"

#include "resources/renderer/musicfontglyphs.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <array>

namespace {

constexpr int columns = 12;
constexpr int label = 22;
constexpr float graceFactor = 0.6f;

// The suffixes are appended to a glyph's name to find its anchors; the colours below belong to
// them by index, so both arrays must keep the same order.
const std::array<QString, 4> anchorKinds = {
    QStringLiteral("LeftAnchor"), QStringLiteral("RightAnchor"), QStringLiteral("TopLeftAnchor"),
    QStringLiteral("TopRightAnchor")};
const std::array<QColor, 4> anchorColours = {Qt::darkGreen, Qt::red, Qt::cyan, Qt::magenta};

// boundsOnElement() leaves out the transformations of parent elements. Applying them puts glyph,
// box and anchors in one coordinate system, so their positions can be compared.
QRectF documentRect(const QSvgRenderer& svg, const QString& id)
{
    return svg.transformForElement(id).mapRect(svg.boundsOnElement(id));
}

void drawCross(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(QPen(colour, 1.5));
    p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
    p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
}

int cellSize(int spaceSize)
{
    // Up to a space size of 16 the minimum of 96 applies; a size of 20 gives 120.
    return std::max(96, spaceSize * 6);
}

void drawGlyphCell(QPainter& p, QSvgRenderer& svg, int id, const QRect& area, int spaceSize)
{
    const int base = MusicFontGlyphs::baseId(id);
    const bool mirrored = MusicFontGlyphs::kind(id) == MusicFontGlyphs::Kind::Mirrored;
    const QString name = MusicFontGlyphs::elementName(base);
    const QString element = MusicFontGlyphs::resolveElement(svg, name);

    p.setPen(Qt::black);
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 7));
    p.drawText(QRect(area.left(), area.bottom() - label, area.width(), label),
               Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap,
               QString::number(id) + QLatin1Char(' ') +
                   (mirrored ? QStringLiteral("(mirror)") : name));
    // The label is already drawn, so a missing glyph still shows its id and name above the pink
    // marker's absence of a shape.
    if (!svg.elementExists(element)) {
        p.fillRect(area.adjusted(4, 4, -4, -label), QColor(255, 200, 200));
        return;
    }

    const double qh = svg.boundsOnElement(QStringLiteral("quarter")).height();
    const bool head = base >= 10 && base <= 39;
    // The height of "quarter" is the unit. With a height of 40 and a space size of 20 the factor
    // is 0.5, for ids 10 to 39 it is 21 / 40 = 0.525, and a grace glyph outside that range gets
    // 0.5 * 0.6 = 0.3.
    double factor = (spaceSize + (head ? 1 : 0)) / qh;
    if (MusicFontGlyphs::kind(base) == MusicFontGlyphs::Kind::Grace)
        factor *= graceFactor;
    const QRectF ink = documentRect(svg, element);
    const QString boxId = MusicFontGlyphs::resolveElement(svg, name + QStringLiteral("BBox"));
    const QRectF box = svg.elementExists(boxId) ? documentRect(svg, boxId) : ink;
    const QRectF outer = ink.united(box);

    // Shrink what does not fit; the label says so.
    const QRectF room = area.adjusted(6, 6, -6, -label - 2);
    // The 1.0 keeps small glyphs from being enlarged. In a 120 pixel cell the room is 108 by 90,
    // so an outer size of 200 by 50 after scaling gives 108 / 200 = 0.54.
    const double fit = std::min(
        {1.0, room.width() / (outer.width() * factor), room.height() / (outer.height() * factor)});
    const double k = factor * fit;
    const QPointF origin = room.center() - QPointF(outer.width() * k / 2, outer.height() * k / 2);
    // Maps document coordinates into the cell; for a mirrored glyph the top of the outer rectangle
    // lands at its bottom, so box and anchors flip with the drawing.
    auto map = [&](QPointF d) {
        QPointF r = (d - outer.topLeft()) * k;
        if (mirrored)
            r.setY(outer.height() * k - r.y());
        return origin + r;
    };
    auto mapRect = [&](const QRectF& r) {
        // Mirroring swaps top and bottom, which would leave a negative height without
        // normalized().
        return QRectF(map(r.topLeft()), map(r.bottomRight())).normalized();
    };

    const QRectF target = mapRect(ink);
    p.save();
    if (mirrored) {
        // Together these turn y into top + bottom - y, which flips the glyph inside its own
        // target: with 30 to 50, y = 30 becomes 50.
        p.translate(0, target.top() + target.bottom());
        p.scale(1, -1);
    }
    svg.render(&p, element, target);
    p.restore();

    p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(mapRect(box));
    for (size_t a = 0; a < anchorKinds.size(); ++a) {
        const QString anchorId = MusicFontGlyphs::resolveElement(svg, name + anchorKinds[a]);
        if (svg.elementExists(anchorId))
            drawCross(p, map(documentRect(svg, anchorId).center()), anchorColours[a]);
    }
    if (fit < 1.0) {
        p.setPen(Qt::gray);
        p.drawText(area.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("x%1").arg(fit, 0, 'f', 2));
    }
}

} // namespace

GlyphSheet::GlyphSheet(int spaceSize) : m_spaceSize(spaceSize) {}

void GlyphSheet::setRange(int first, int last)
{
    // The first id is clamped before it serves as the lower limit for the last, so the range holds
    // at least one glyph: 5 and 2 give just glyph 5.
    m_first = std::clamp(first, 0, MusicFontGlyphs::count - 1);
    m_last = std::clamp(last, m_first, MusicFontGlyphs::count - 1);
}

bool GlyphSheet::addFont(const QString& path)
{
    QSvgRenderer probe;
    if (!probe.load(path) || !probe.isValid()) {
        m_error = QStringLiteral("cannot load music font %1").arg(path);
        return false;
    }
    m_fonts << path;
    return true;
}

QImage GlyphSheet::render() const
{
    const int cell = cellSize(m_spaceSize);
    const int n = m_last - m_first + 1;
    // Rounds up: 25 glyphs need (25 + 11) / 12 = 3 rows.
    const int rows = (n + columns - 1) / columns;
    const int blockWidth = columns * cell + 20;
    // With no fonts the sheet is still one block wide, so the result is a blank image rather than
    // a null one.
    QImage image(blockWidth * std::max<qsizetype>(1, m_fonts.size()), rows * cell + 40,
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (qsizetype f = 0; f < m_fonts.size(); ++f) {
        QSvgRenderer svg(m_fonts[f]);
        const int left = int(f) * blockWidth + 10;
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("Liberation Sans"), 11, QFont::Bold));
        p.drawText(QRect(left, 0, blockWidth, 36), Qt::AlignVCenter, m_fonts[f]);
        for (int id = m_first; id <= m_last; ++id) {
            const int i = id - m_first;
            // Positions count from the start of the range: with a first id of 30, id 43 has i = 13
            // and goes to the second column of the second row.
            const QRect area(left + (i % columns) * cell, 40 + (i / columns) * cell, cell, cell);
            // Set again for each cell because drawGlyphCell() leaves its own pen on the painter.
            p.setPen(QColor(220, 220, 220));
            p.drawRect(area);
            drawGlyphCell(p, svg, id, area, m_spaceSize);
        }
    }
    return image;
}
