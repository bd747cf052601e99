// The chord-diagram and tuning blocks between the first page's header and its first system.

#include "renderer/kvrendererimpl.h"

#include "kv/diagramcollection.h"
#include "kv/guitartuning.h"
#include "kv/instrument.h"
#include "kv/music.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/stringedinstrument.h"
#include "kv/track.h"
#include "kv/trackviewgroup.h"
#include "renderer/bands/diagramrenderer.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/standardtuning.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// Compared with the family name of the tuning font in drawTuningBlock(); a match selects the real
// flat sign and a tighter circle around the string numbers.
const QString kJazzFamily = QStringLiteral("Korvalin 6 Jazz");

} // namespace

// Chord sizes grow with the staff space: at a staff space of 6 pixels a setting is plain
// millimetres.
int KVRendererImpl::chordMillimetersToPixels(float mm) const
{
    // Truncates twice, first to whole scaled millimetres and then to pixels. A setting of 20 at a
    // staff space of 7 gives 23.3, cut to 23, which at 96 dpi is 86.9, cut to 86.
    const int scaled = int(mm * float(m_spaceSize) / 6.0f);
    return int(scaled * m_dpi.width() / 25.4);
}

// Tuning sizes are whole millimetres, whatever the staff space.
int KVRendererImpl::tuningMillimetersToPixels(float mm) const
{
    // The fraction is dropped before the conversion: 12.7 becomes 12, which at 96 dpi is 45
    // pixels, and a setting below 1 gives 0.
    return int(int(mm) * m_dpi.width() / 25.4);
}

// Splits count diagrams into rows of at most perRow; the rows after the first are all equal, and
// the first is never shorter than they are. Seven diagrams at three per row become 3, 2, 2. A
// count of zero or less gives an empty list, so callers must check before taking the front or
// back.
std::vector<int> KVRendererImpl::chordRowSizes(int count, int perRow)
{
    if (count <= 0)
        return {};
    perRow = std::max(1, perRow);
    // As few rows as fit, balanced, the first row taking what does not divide evenly.
    int rows = (count + perRow - 1) / perRow;
    int cols = count / rows;
    int first = count - (rows - 1) * cols;
    // The remainder can overfill the first row, and then a row is added. With 11 diagrams at four
    // per row, three rows would give 5, 3, 3 and four rows 5, 2, 2, 2; five rows give 3, 2, 2, 2,
    // 2. The loop ends at the latest with one diagram per row.
    while (first > perRow) {
        ++rows;
        cols = count / rows;
        first = count - (rows - 1) * cols;
    }
    std::vector<int> sizes(size_t(rows), cols);
    sizes.front() = first;
    return sizes;
}

// Counts the diagrams and finds the widest name in a first pass, then fits rows to the paper's
// width. Both the block's height and its drawing come from this result, which is worked out afresh
// on each call, so the settings must not change between measuring and drawing. A count of 0 means
// there is no block, and the row fields are then not filled in.
KVRendererImpl::ChordBlockGeometry KVRendererImpl::chordBlockGeometry()
{
    ChordBlockGeometry g;
    if (!m_drawChords || !m_scoreView)
        return g;
    g.marginPx = chordMillimetersToPixels(m_chordMarginMM);
    g.sizePx = chordMillimetersToPixels(m_chordSizeMM);
    const int spacingPx = chordMillimetersToPixels(m_chordSpacingMM);
    g.fontA = font(Chord, 1.0f);
    g.fontB = font(Chord, 0.9f);
    g.nameGap = int(float(layoutFont(Chord, 1.0f).pixelSize()) + 5.0f);

    int maxNameWidth = 0;
    for (int i = 0; i < m_scoreView->trackViewGroupCount(); ++i) {
        const kv::TrackViewGroup* group = m_scoreView->trackViewGroup(i);
        const kv::Track* track = group ? group->track() : nullptr;
        if (!group || !group->isVisible() || !track || !track->instrument() ||
            !(track->instrument()->type() & kv::Instrument::Stringed))
            continue;
        for (const kv::chord::DiagramEntry& item : track->diagramCollection().items()) {
            if (item.diagram.isEmpty())
                continue;
            ++g.count;
            const QString name = QString::fromUtf8(item.name.c_str());
            maxNameWidth = std::max(maxNameWidth, int(chordNameLayoutRect(name).width()));
        }
    }
    if (g.count == 0)
        return g;

    g.gap = spacingPx;
    // A name wider than its diagram pushes the cells apart, so that neighbouring names stay at
    // least half a diagram from each other. With a size of 60, spacing of 20 and a name of 80, the
    // gap becomes 50 and the cell 110.
    if (maxNameWidth > g.sizePx)
        g.gap = std::max(spacingPx, maxNameWidth - g.sizePx / 2);
    // A cell of at least one pixel, so that a zero size cannot divide by zero.
    g.cellWidth = std::max(1, g.sizePx + g.gap);
    // The gap is added to the width because the last cell of a row needs none after it. With 500
    // pixels between the margins, a size of 60 and a gap of 40, 540 / 100 allows five cells, which
    // cover 460.
    g.perRow = std::max(
        1, (m_paperSizePixels.width() - m_leftMargin - m_rightMargin - 2 * g.marginPx + g.gap) /
               g.cellWidth);
    const std::vector<int> rows = chordRowSizes(g.count, g.perRow);
    g.rows = int(rows.size());
    g.first = rows.front();
    // With a single row the front and back are the same entry, so first and cols are equal.
    g.cols = rows.back();
    g.rowHeight = g.nameGap + g.sizePx;
    return g;
}

int KVRendererImpl::chordDiagramsBlockHeight()
{
    const ChordBlockGeometry g = chordBlockGeometry();
    return g.count == 0 ? 0 : g.rowHeight * g.rows;
}

void KVRendererImpl::drawChordDiagramsBlock(KVPainter* painter, const QRect& pageRect,
                                            const QRect& firstContentRect, const QRect& exposed)
{
    if (!m_drawChords || !exposed.intersects(pageRect))
        return;
    const ChordBlockGeometry g = chordBlockGeometry();
    if (g.count == 0)
        return;
    const int height = g.rowHeight * g.rows;
    // Stacked upwards from the first system: the global tempo lies nearest to it, the tuning block
    // above that and the chord diagrams on top. A change in either of the other two heights
    // therefore moves this block.
    const QRect block(pageRect.left() + firstContentRect.left(),
                      pageRect.top() + firstContentRect.top() -
                          (tuningBlockHeight() + globalTempoHeight() + height),
                      firstContentRect.width(), height);
    painter->save();
    painter->setClipRect(pageRect & exposed);
    if (m_debugger) {
        painter->setPen(QPen(Qt::red, 0));
        painter->drawRect(block);
        painter->fillRect(block, QBrush(Qt::green));
    }

    const int contentWidth = firstContentRect.width();
    // Centres n whole cells, counting the gap after the last one. For a width of 600 and three
    // cells of 100 the row starts at 150.
    auto rowStart = [&](int n) { return (contentWidth + 1 - n * g.cellWidth) / 2; };
    // The row state lives outside the track loop, so the diagrams of one track continue in the row
    // where the previous track's ended.
    int row = 0;
    int inRow = 0;
    int rowY = 0;
    int rowX = rowStart(g.first);
    const int lineHeight = int(float(QFontMetrics(g.fontA).height()) / m_zoom);
    const float nutScale = float(m_dpi.width() / 96);

    for (int i = 0; i < m_scoreView->trackViewGroupCount(); ++i) {
        const kv::TrackViewGroup* group = m_scoreView->trackViewGroup(i);
        const kv::Track* track = group ? group->track() : nullptr;
        if (!group || !group->isVisible() || !track || !track->isStringed())
            continue;
        int options = DiagramRenderer::FingeringBelow;
        if (m_printing)
            options |= DiagramRenderer::Monochrome;
        if (m_chordMode == 1)
            options |= DiagramRenderer::ArcBarre;
        DiagramRenderer diagrams(options);
        diagrams.setColor(0, Qt::transparent);
        diagrams.setColor(1, Qt::black);
        diagrams.setColor(2, Qt::black);
        diagrams.setColor(3, m_printing ? QColor(Qt::black) : QColor(Qt::black).lighter(150));
        diagrams.setColor(4, Qt::black);
        for (const kv::chord::DiagramEntry& item : track->diagramCollection().items()) {
            // Skips the same empty entries as the count in chordBlockGeometry(); an entry drawn
            // but not counted would upset the row sizes.
            if (item.diagram.isEmpty())
                continue;
            const QString name = QString::fromUtf8(item.name.c_str());
            const QRectF nameRect = chordNameRect(g.fontA, g.fontB, name);
            // Subtracting the rectangle's left edge centres the ink rather than the text origin.
            // With a size of 60 and a name rectangle starting at 2 and 40 wide, the offset is 8,
            // so the ink runs from 10 to 50. The 5 taken off vertically is the same 5 that nameGap
            // adds to the font's pixel size.
            const QPointF namePos(
                block.left() + rowX +
                    int(g.sizePx / 2.0 - nameRect.width() / 2.0 - nameRect.left()),
                block.top() + rowY + g.nameGap - 5);
            const QRect diagramRect(block.left() + rowX, block.top() + rowY + lineHeight, g.sizePx,
                                    g.sizePx);
            painter->setRenderHint(QPainter::TextAntialiasing, true);
            // The renderer is shared by all diagrams of the track, so the option is set anew for
            // each one; otherwise a diagram would inherit the choice of the one before.
            diagrams.setOption(DiagramRenderer::FingeringBelow,
                               item.diagram.property("ShowFingering").getBool(false));
            diagrams.drawDiagram(item.diagram, painter, diagramRect, nutScale, nullptr);
            if (m_debugger) {
                painter->setBrush(Qt::NoBrush);
                painter->setPen(QPen(Qt::green, 0));
                painter->drawRect(diagramRect);
                painter->setPen(QPen(Qt::blue, 0));
                painter->drawRect(nameRect.translated(namePos));
            }
            drawChordName(painter, g.fontA, g.fontB, namePos, name);

            ++inRow;
            // Only the first row may hold a different number of diagrams, so the later ones share
            // one length and one starting point.
            const int rowSize = row == 0 ? g.first : g.cols;
            if (inRow < rowSize) {
                rowX += g.cellWidth;
            } else {
                ++row;
                inRow = 0;
                rowY += g.rowHeight;
                rowX = rowStart(g.cols);
            }
        }
    }
    painter->restore();
}

// The stringed tracks of the staff list, each once, in staff order.
std::vector<const kv::Track*> KVRendererImpl::tuningBlockTracks() const
{
    std::vector<const kv::Track*> tracks;
    const kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    if (!score)
        return tracks;
    int previous = -1;
    for (const StaffViewEntry& entry : m_staffEntries) {
        // Compares with the preceding entry only, so a track is listed once as long as its staves
        // stand next to each other in the list.
        if (entry.trackIndex == previous)
            continue;
        previous = entry.trackIndex;
        const kv::Track* track = score->track(entry.trackIndex);
        if (track && track->isStringed())
            tracks.push_back(track);
    }
    return tracks;
}

// Sizes all cells alike, from the track that shows the most strings. Bit 1 of the mode, which -1
// also has set, switches the block off; bit 4 leaves only strings that differ from the standard
// tuning, and bit 2 leaves out the strings.
KVRendererImpl::TuningBlockGeometry KVRendererImpl::tuningBlockGeometry() const
{
    TuningBlockGeometry g;
    if (m_tuningMode == -1 || (m_tuningMode & 1))
        return g;
    g.tracks = tuningBlockTracks();
    int maxShown = 0;
    for (const kv::Track* track : g.tracks) {
        const kv::GuitarTuning& tuning = track->tuning();
        const int strings = tuning.stringCount();
        int shown = strings;
        if (m_tuningMode & 4) {
            shown = 0;
            // A negative pitch is raised to 0 before the cast, since as an unsigned number it
            // would turn into a huge value.
            for (int s = 0; s < strings; ++s)
                shown += isStandardTuning(unsigned(strings), unsigned(s),
                                          unsigned(std::max(0, tuning.tuning(s))))
                             ? 0
                             : 1;
        } else if (m_tuningMode & 2) {
            shown = 0;
        }
        maxShown = std::max(maxShown, shown);
    }
    if (g.tracks.empty())
        return g;
    const int columns = std::max(1, m_tuningColumnCount);
    // Rounds up, so that the columns hold every string: six strings in two columns need 3 lines,
    // seven need 4.
    g.perColumn = (maxShown + columns - 1) / columns;
    // A line is two staff spaces high. The three extra lines are the track name, the tuning name
    // and a blank one below the strings; with 3 strings per column and a space of 6 a row is 72
    // pixels high.
    g.rowHeight = 2 * m_spaceSize * (g.perColumn + 3);
    g.marginPx = tuningMillimetersToPixels(m_tuningMarginMM);
    // A cell of at least one pixel, so that a tiny spacing cannot divide by zero.
    g.spacingPx = std::max(1, tuningMillimetersToPixels(m_tuningSpacingMM));
    const int contentWidth = std::max(0, m_pageSize.width() - m_leftMargin - m_rightMargin);
    // The spacing is the distance from one cell's left edge to the next, not the gap between them.
    // A content width of 600 with margins of 10 and a spacing of 150 gives 581 / 150, so 3 cells,
    // and four tracks then need 2 rows.
    g.cellsPerRow = std::max(1, (contentWidth - 2 * g.marginPx + 1) / g.spacingPx);
    const int rows = (int(g.tracks.size()) + g.cellsPerRow - 1) / g.cellsPerRow;
    // The two extra spaces are the offset at which drawTuningBlock() places its first line of
    // text.
    g.height = rows * g.rowHeight + 2 * m_spaceSize;
    return g;
}

int KVRendererImpl::tuningBlockHeight() const
{
    return tuningBlockGeometry().height;
}

void KVRendererImpl::drawTuningBlock(KVPainter* painter, const QRect& pageRect,
                                     const QRect& firstContentRect, const QRect& exposed)
{
    const TuningBlockGeometry g = tuningBlockGeometry();
    if (g.height <= 0)
        return;
    const int space = m_spaceSize;
    const QRect block(pageRect.left() + firstContentRect.left(),
                      pageRect.top() + firstContentRect.top() - globalTempoHeight() - g.height +
                          space,
                      firstContentRect.width(), g.height);
    if (!block.intersects(exposed))
        return;
    painter->save();
    painter->setClipRect(block & exposed);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    const QFont tuningFont = font(Tuning, 1.0f);
    const bool jazz = tuningFont.family() == kJazzFamily;
    const QRectF eight = measureText(QStringLiteral("8"), tuningFont);
    const int w = int(eight.width() + 7);
    // The circle around a string number: the digit's box made square and grown a little.
    QRectF circle = eight;
    // Widens or heightens the box equally on both sides, so the digit stays in the middle. A digit
    // 6 wide and 10 high gives a 10 by 10 box, then 13 by 13 after growing by 1.5.
    if (circle.width() < circle.height())
        circle.adjust(-(circle.height() - circle.width()) / 2, 0,
                      (circle.height() - circle.width()) / 2, 0);
    else
        circle.adjust(0, -(circle.width() - circle.height()) / 2, 0,
                      (circle.width() - circle.height()) / 2);
    const double grow = jazz ? 1.0 : 1.5;
    circle.adjust(-grow, -grow, grow, grow);

    int rowY = block.top() + 2 * space;
    int cell = 0;
    for (const kv::Track* track : g.tracks) {
        const int cellLeft = block.left() + g.marginPx + cell * g.spacingPx;
        painter->setFont(tuningFont);
        if (m_severalTracksShown && !track->isNameHidden())
            painter->drawText(QPoint(cellLeft, rowY), QString::fromUtf8(track->name().c_str()));
        const kv::GuitarTuning& tuning = track->tuning();
        QString tuningName = QString::fromUtf8(tuning.name().c_str());
        // Only a name that is this word as a whole, in any case, is replaced; longer names
        // containing it are drawn as they are.
        if (tuningName.compare(QLatin1String("STANDARD"), Qt::CaseInsensitive) == 0)
            tuningName = QStringLiteral("Standard tuning");
        painter->drawText(QPoint(cellLeft, rowY + 2 * space), tuningName);

        if (!(m_tuningMode & 2)) {
            const auto* stringed = dynamic_cast<const kv::StringedInstrument*>(track->instrument());
            const bool drone = stringed && stringed->hasShortDroneString();
            const int strings = tuning.stringCount();
            int line = 0;
            int column = 0;
            for (int k = 0; k < strings; ++k) {
                // String numbers run against the stored order: with six strings, number 1 is index
                // 5 and number 6 is index 0.
                const int s = strings - 1 - k;
                const int stored = tuning.tuning(s);
                // The same test as in tuningBlockGeometry(), made on the stored pitch, so the
                // strings drawn fit the lines reserved. A skipped string takes up no line, and the
                // others keep their own numbers.
                if ((m_tuningMode & 4) &&
                    isStandardTuning(unsigned(strings), unsigned(s), unsigned(std::max(0, stored))))
                    continue;
                // The short drone string sounds five semitones above its stored pitch.
                const int pitch = stored + (k == strings - 1 && drone ? 5 : 0);
                const int x = cellLeft + 8 * space * column;
                const int y = rowY + 2 * space * (line + 2);
                kv::NoteName name = kv::Music::noteNameFromPitch(pitch, !tuning.isFlat());
                const int accidental = name.accidental;
                // The accidental is taken out before the name becomes text, so that it can be
                // added below as a sign the font can show.
                name.accidental = kv::Natural;
                QString text = QString::fromStdString(kv::Music::noteNameToString(name));
                if (accidental == kv::Sharp)
                    text += QChar(0x266F);
                else if (accidental == kv::Flat)
                    text += jazz ? QString(QChar(0x266D)) : QStringLiteral("b");
                painter->setFont(tuningFont);
                painter->drawText(QPoint(x, y), QString::number(k + 1));
                painter->drawText(QPoint(x + w, y), QStringLiteral("="));
                painter->drawText(QPoint(x + 2 * w, y), text);
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing, true);
                painter->setPen(QPen(Qt::black, 0));
                painter->setBrush(Qt::NoBrush);
                painter->drawEllipse(circle.translated(x, y));
                painter->restore();
                // Fills downwards first: seven strings at four per column put four in the first
                // column and three in the second.
                if (++line == g.perColumn) {
                    ++column;
                    line = 0;
                }
            }
        }
        if (++cell == g.cellsPerRow) {
            rowY += g.rowHeight;
            cell = 0;
        }
    }
    painter->restore();
}
