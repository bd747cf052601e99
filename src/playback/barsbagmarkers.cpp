/*
 * Paints a strip of section letters and names, each starting at its section's bar. sections()
 * reads the score's master bars and returns boxes and texts without the scroll offset, and
 * paintEvent() draws them over a background that stays in place. Nothing is cached, so the two
 * section events need only request a repaint. Names are measured and painted with the same
 * m_nameFont, which the shortening of names relies on.
 */
#include "playback/barsbagmarkers.h"

#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "playback/trackscontroler.h"
#include "playback/trackspanelmetrics.h"

#include <QPainter>

namespace {

using trackspanel::BarCellWidth;

// Space taken from the bar's left edge by the letter's square and the gap behind it; the name
// starts after it.
constexpr int LetterWidth = 23;

QFont rulerFont()
{
    QFont font(QStringLiteral("arial"));
    font.setPixelSize(10);
    return font;
}

} // namespace

BarsBagMarkers::BarsBagMarkers(QWidget* parent, TracksControler* controller)
    : QWidget(parent), m_controller(controller), m_letterFont(rulerFont()), m_nameFont(rulerFont())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize BarsBagMarkers::sizeHint() const
{
    // Without a score a fixed width of 500 is suggested, otherwise one cell width per bar.
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    if (!score)
        return {500, trackspanel::MasterRowHeight};
    return {BarCellWidth * score->barCount(), trackspanel::MasterRowHeight};
}

void BarsBagMarkers::setXOffset(int offset)
{
    m_xOffset = offset;
    update();
}

void BarsBagMarkers::onEvent(const kv::evt::SetBarSection&)
{
    update();
}

void BarsBagMarkers::onEvent(const kv::evt::UnsetBarSection&)
{
    update();
}

QList<BarsBagMarkers::Section> BarsBagMarkers::sections() const
{
    QList<Section> result;
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    const kv::MasterTrack* master = score ? score->masterTrack() : nullptr;
    if (!master || !m_controller->documentView())
        return result;
    // All section bars are gathered first, because shortening a name needs the next section even
    // when that lies beyond the right edge.
    QList<int> bars;
    for (int bar = 0; bar < master->masterBarCount(); ++bar) {
        if (master->masterBar(bar)->hasSection())
            bars.append(bar);
    }
    const QFontMetrics metrics(m_nameFont);
    // m_xOffset is negative once scrolled, so subtracting it adds the scrolled distance. Only the
    // right side is limited: a section that begins left of the view is kept, as its name may reach
    // into it.
    const int lastColumn = (width() - m_xOffset) / BarCellWidth + 1;
    for (int k = 0; k < bars.size() && bars[k] <= lastColumn; ++k) {
        // Only bars that reported a section are in the list, so the pointer is used without a
        // check.
        const kv::BarSection* section = master->masterBar(bars[k])->section();
        Section s;
        s.letter = QString::fromStdString(section->letter);
        const QString name = QString::fromStdString(section->text);
        const int x = BarCellWidth * bars[k];
        int start = x + 4;
        if (!s.letter.isEmpty()) {
            s.letterBox = QRect(x + 6, 5, 12, 12);
            // One pixel further right and one narrower than the square, which keeps the letter
            // inside the drawn outline.
            s.letterRect = QRectF(x + 7, 5.0, 11, 12);
            start = x + LetterWidth;
        }
        s.name = name;
        if (k + 1 < bars.size()) {
            // Sections at bars 0 and 4 leave four cell widths plus 2 pixels, or four cell widths
            // less 21 when a letter takes its 23. The last section has no neighbour and keeps its
            // full name.
            int room = (bars[k + 1] - bars[k]) * BarCellWidth + 2;
            if (!s.letter.isEmpty())
                room -= LetterWidth;
            s.name = metrics.elidedText(name, Qt::ElideRight, room);
        }
        s.nameRect = QRect(start, 5, metrics.horizontalAdvance(name), 12);
        result.append(s);
    }
    return result;
}

void BarsBagMarkers::paintEvent(QPaintEvent*)
{
    static const QPixmap left(QStringLiteral(":/icons/kv6/tracks/markers_bg_left.png"));
    static const QPixmap middle(QStringLiteral(":/icons/kv6/tracks/markers_bg_middle.png"));
    static const QPixmap right(QStringLiteral(":/icons/kv6/tracks/markers_bg_right.png"));
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x32, 0x32, 0x32));
    painter.drawPixmap(QRect(0, 0, 3, height() + 1), left);
    painter.drawPixmap(QRect(3, 0, width() - 6, height() + 1), middle);
    painter.drawPixmap(width() - 3, 0, right);
    if (!m_controller || !m_controller->score() || !m_controller->documentView())
        return;
    // Comes after the background pictures, so that only the sections scroll.
    painter.translate(m_xOffset, 0);
    painter.setPen(QColor(0xce, 0xce, 0xce));
    for (const Section& section : sections()) {
        // The null box left by a section without a letter skips the square and its text.
        if (!section.letterBox.isNull()) {
            painter.setFont(m_letterFont);
            painter.drawRect(section.letterBox);
            painter.drawText(section.letterRect, Qt::AlignCenter, section.letter);
        }
        painter.setFont(m_nameFont);
        painter.drawText(section.nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         section.name);
    }
}
