/*
 * Paints a strip of bar numbers that scrolls sideways with the offset given to setXOffset().
 * labels() works out text and position for the columns in view, and paintEvent() draws them over a
 * stretched background, then adds a fixed picture at the right end. Both use the widget's own
 * font, set in the constructor, so measured and painted widths agree. Labels are computed anew at
 * each paint and leave the offset out, which the painter's translation supplies.
 */
#include "playback/barsbagheader.h"

#include "kv/mastertrack.h"
#include "kv/score.h"
#include "playback/trackscontroler.h"
#include "playback/trackspanelmetrics.h"
#include "renderer/interfaces/kvbarnumbering.h"

#include <QPainter>

namespace {

using trackspanel::BarCellWidth;

// Room kept free at the ruler's right end for its end picture.
constexpr int RightEndClip = 19;
// The end picture starts 16 pixels from the right edge while labels stop at 19, so three pixels of
// plain background separate them.
constexpr int RightEndX = 16;

} // namespace

BarsBagHeader::BarsBagHeader(QWidget* parent, TracksControler* controller)
    : QWidget(parent), m_controller(controller)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont rulerFont(QStringLiteral("arial"));
    rulerFont.setPixelSize(9);
    rulerFont.setStyleStrategy(QFont::NoAntialias);
    setFont(rulerFont);
    QPalette colours = palette();
    colours.setColor(QPalette::All, QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    colours.setColor(QPalette::All, QPalette::Text, QColor(0xee, 0xee, 0xee));
    setPalette(colours);
}

QSize BarsBagHeader::sizeHint() const
{
    // The width is nominal, since the horizontal policy expands; only the height matters to the
    // layout.
    return {10, trackspanel::HeaderHeight};
}

void BarsBagHeader::setXOffset(int offset)
{
    m_xOffset = offset;
    update();
}

QList<BarsBagHeader::Label> BarsBagHeader::labels() const
{
    QList<Label> result;
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    if (!score || !m_controller->documentView())
        return result;
    const kv::MasterTrack* master = score->masterTrack();
    const int count = master ? master->masterBarCount() : 0;
    // The bars' own numbers, as the page and the status bar show them; columns past the last
    // bar go on counting from it.
    const auto numberAt = [&](int column) {
        // An empty score also goes this way, as the extrapolation below would ask for the number
        // of bar -1.
        if (column < count || count == 0)
            return KVBarNumbering::numberOfIndex(master, column);
        // With 8 bars, the last numbered 7, column 10 gets 7 + 10 - 7 = 10.
        return KVBarNumbering::numberOfIndex(master, count - 1) + column - (count - 1);
    };
    const auto shownAt = [&](int column) {
        return column < count ? KVBarNumbering::isNumberShown(master, column)
                              : numberAt(column) != 0;
    };
    // If no bar shows a number, this ends at count, the first column past the score.
    int firstShown = 0;
    while (firstShown < count && !shownAt(firstShown))
        ++firstShown;
    const QFontMetrics metrics(font());
    const int scroll = -m_xOffset;
    const int firstColumn = scroll / BarCellWidth;
    for (int i = firstColumn;
         i < (width() + scroll) / BarCellWidth + 1 && i < width() / BarCellWidth + firstColumn + 2;
         ++i) {
        const int number = numberAt(i);
        // When the first bar has no number and the next is 1, the labels read 1, 4, 8 and so on.
        if (!shownAt(i) || (number % 4 != 0 && i != firstShown))
            continue;
        const QString text = QStringLiteral("%1").arg(number);
        const int w = metrics.horizontalAdvance(text);
        // Centres the text on its column. Text wider than the cell hangs over equally on both
        // sides: 4 pixels too wide means starting 2 pixels to the left.
        int x = w < BarCellWidth ? (BarCellWidth - w) / 2 : -((w - BarCellWidth) / 2);
        x += i * BarCellWidth;
        result.append({QRectF(x, 3.0, w, height()), text});
    }
    return result;
}

void BarsBagHeader::paintEvent(QPaintEvent*)
{
    static QPixmap background;
    static int backgroundWidth = -1;
    static QPixmap rightEnd;
    if (background.isNull() || backgroundWidth != width()) {
        background.load(QStringLiteral(":/icons/kv6/tracks/header_bg.png"));
        backgroundWidth = width();
    }
    if (rightEnd.isNull())
        rightEnd.load(QStringLiteral(":/icons/kv6/tracks/header_bg_right.png"));

    QPainter painter(this);
    painter.drawPixmap(rect(), background);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.save();
    // The clip is set before the translation, so it stays fixed to the widget while the labels
    // slide beneath it.
    painter.setClipRect(0, 0, width() - RightEndClip, height());
    painter.translate(m_xOffset, 0);
    if (!m_controller || !m_controller->score() || !m_controller->documentView()) {
        painter.restore();
        return;
    }
    for (const Label& label : labels())
        painter.drawText(label.rect, Qt::AlignCenter, label.text);
    // Drops both clip and translation; otherwise the end picture would be shifted and cut off.
    painter.restore();
    painter.drawPixmap(width() - RightEndX, 0, rightEnd);
}
