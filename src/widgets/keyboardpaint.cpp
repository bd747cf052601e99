// Keyboard's drawing: the piano, the fretboard with its capos and the list of unpitched sounds.
#include "widgets/keyboard.h"

#include <QPainter>

#include <algorithm>

using namespace KeyboardGeometry;

namespace {

// Filled markers in their colour; hollow previews white, half transparent when dimmed.
void setMarkerFill(QPainter& painter, const KeyboardNote& note, bool dimmed)
{
    // Callers rely on the opacity staying set on the painter: it also covers the outline they draw
    // next, and they have to put it back to 1 for anything that must be solid.
    if (note.filled) {
        painter.setBrush(QBrush(note.color, Qt::SolidPattern));
        painter.setOpacity(1);
    } else {
        painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
        painter.setOpacity(dimmed ? 0.5 : 1);
    }
}

QFont pixelFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

QPen roundPen(const QColor& color)
{
    return QPen(QBrush(color), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

void Keyboard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Read once, so that the early return and the switch below decide on the same value.
    const int kind = m_kind;
    if (!m_track || kind == KindNone) {
        painter.fillRect(rect(), Qt::gray);
        return;
    }
    // The pictures are drawn at their own size; a view made larger (the user drags the panel
    // bigger) draws them larger in proportion, centred.
    const QSize natural = sizeHint();
    // A view no larger than the natural size in either direction is painted unscaled, from the top
    // left corner.
    if (!natural.isEmpty() && (width() > natural.width() || height() > natural.height())) {
        // The smaller ratio wins, so the whole picture fits. With a natural size of 700 x 100 in a
        // view of 1400 x 150 the ratios are 2 and 1.5: the picture becomes 1050 x 150 and starts
        // at x = (1400 - 1050) / 2 = 175.
        const qreal scale =
            std::min(qreal(width()) / natural.width(), qreal(height()) / natural.height());
        // The shift is in view pixels, so it has to come before the scaling; after it, the offset
        // would be multiplied by the scale as well.
        painter.translate((width() - natural.width() * scale) / 2,
                          (height() - natural.height() * scale) / 2);
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    // Held until the painting is done. The paint methods below read the note and entry lists
    // without locking for themselves, so they count on being called from here.
    std::lock_guard lock(m_lock);
    switch (kind) {
    case KindPiano:
        paintPiano(painter);
        break;
    case KindFretboard:
        paintFretboard(painter);
        break;
    case KindUnpitchedInstrument:
    case KindDrumKit:
        paintUnpitched(painter);
        break;
    default:
        break;
    }
}

void Keyboard::paintPiano(QPainter& painter)
{
    // One octave's picture is repeated side by side to make the whole keyboard.
    for (int i = 0; i < PianoOctaves; ++i)
        painter.drawImage(QPoint(i * m_pianoImage.width(), 0), m_pianoImage);
    // Drawn before antialiasing is switched on, so its edges stay hard while the round markers
    // below are smoothed.
    painter.drawRect(middleCMark());
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dimmed = m_dimmed;
    for (const KeyboardNote& note : m_whiteKeyNotes) {
        const QRect marker = pianoMarker({note.position, false});
        // A dark rim below and right of the marker keeps it visible on the white key.
        painter.setOpacity(1);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::black);
        painter.drawEllipse(marker.adjusted(0, 0, 1, 1));
        painter.setPen(note.color);
        // The fill goes over the black disc just drawn, so a dimmed preview, white at half
        // opacity, comes out mid grey inside.
        setMarkerFill(painter, note, dimmed);
        painter.drawEllipse(marker);
    }
    // Drawn after the white-key markers, so they lie on top where the two overlap. They get no
    // dark rim.
    for (const KeyboardNote& note : m_blackKeyNotes) {
        painter.setPen(note.color);
        setMarkerFill(painter, note, dimmed);
        painter.drawEllipse(pianoMarker({note.position, true}));
    }
    painter.setOpacity(1);
}

void Keyboard::paintFretboard(QPainter& painter)
{
    const int w = width();
    // The same left-handed flag goes to capoBars and fretCentre below, so the picture, the capos
    // and the markers are mirrored together.
    painter.drawImage(QPoint(0, 0), m_leftHanded ? m_mirroredFretboardImage : m_fretboardImage);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(pixelFont(9, true));

    // The bars are drawn before the notes, so a marker on a capo's fret stays visible. The full
    // capo is bright red and the partial ones are a darker red.
    const CapoBars bars = capoBars(m_capo, m_stringCount, w, m_leftHanded, m_shortDroneString);
    if (bars.capo) {
        painter.save();
        painter.setPen(roundPen(Qt::red));
        painter.drawLine(*bars.capo);
        painter.restore();
    }
    if (!bars.partial.empty()) {
        painter.save();
        painter.setPen(roundPen(QColor(0xbb, 0, 0)));
        for (const QLineF& bar : bars.partial)
            painter.drawLine(bar);
        painter.restore();
    }

    const bool dimmed = m_dimmed;
    // Notes for the fretboard are taken from m_whiteKeyNotes alone; m_blackKeyNotes is not read
    // here.
    for (const KeyboardNote& note : m_whiteKeyNotes) {
        // A note for which fretCentre gives no place is left out.
        const auto centre = fretCentre(note.position, note.string, m_stringCount, w, m_leftHanded);
        if (!centre)
            continue;
        const QRect marker = fretMarker(*centre);
        painter.setPen(note.color);
        setMarkerFill(painter, note, dimmed);
        painter.drawEllipse(marker);
        // The name is written at full opacity, so it stays readable inside a dimmed marker.
        painter.setOpacity(1);
        painter.setPen(Qt::black);
        painter.drawText(marker, Qt::AlignCenter, note.name);
    }
}

void Keyboard::paintUnpitched(QPainter& painter)
{
    // The callback runs with m_lock held. Without a callback, or when it gives no line, the view
    // stays empty: not even the staff is drawn.
    const std::optional<int> cursorLine = m_cursorLine ? m_cursorLine() : std::nullopt;
    if (!cursorLine)
        return;
    const qreal ratio = devicePixelRatioF();
    // The staff, glyphs and labels are kept as a picture and redrawn when it is missing or when
    // the view's size or pixel ratio has changed. Changed entries or a changed layout are not
    // noticed here; the picture has to be cleared for them to show.
    if (m_unpitchedPicture.isNull() || m_unpitchedPicture.size() != size() * ratio ||
        m_unpitchedPicture.devicePixelRatio() != ratio)
        drawUnpitchedStaff(ratio);
    painter.drawImage(QPointF(0, 0), m_unpitchedPicture);

    // Active entries are painted over the kept picture, so a sound can light up without the staff
    // being redrawn. The half transparent fill lets the glyph and label show through.
    for (const UnpitchedEntry& entry : m_unpitchedEntries) {
        if (!entry.active)
            continue;
        painter.setPen(entry.color.darker(200));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(entry.rect);
        painter.setOpacity(0.5);
        painter.fillRect(entry.rect, entry.color);
        painter.setOpacity(1);
    }

    const CursorMarks marks = cursorMarks(m_unpitchedEntries, *cursorLine);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(m_color), 2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    // The top edge moves down by one and the bottom stays: y 10 and height 50 become y 11 and
    // height 49, both ending at 60. The pen is 2 wide, so the upper stroke then covers 10 to 12
    // and does not stick out above the frame.
    for (const QRectF& frame : marks.frames)
        painter.drawRect(QRectF(frame.x(), frame.y() + 1, frame.width(), frame.height() - 1));
    painter.setPen(m_color.darker(200));
    painter.setFont(pixelFont(14, false));
    for (const auto& [number, column] : marks.numbers)
        painter.drawText(QRectF(column.x(), column.y(), column.width(), 19), Qt::AlignCenter,
                         QString::number(number));
}

QFont Keyboard::unpitchedLabelFont()
{
    return pixelFont(11, false);
}

void Keyboard::drawUnpitchedStaff(qreal ratio)
{
    // The picture is made in device pixels: 400 x 100 at a ratio of 1.5 gives 600 x 150. Setting
    // the ratio before the painter opens lets the drawing below use the view's own coordinates.
    m_unpitchedPicture = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_unpitchedPicture.setDevicePixelRatio(ratio);
    m_unpitchedPicture.fill(Qt::white);
    QPainter painter(&m_unpitchedPicture);
    painter.setFont(unpitchedLabelFont());
    painter.setPen(Qt::gray);
    for (const QLineF& line : m_unpitchedLayout.staffLines)
        painter.drawLine(line);
    painter.setPen(Qt::black);
    if (m_unpitchedLayout.clef)
        m_musicFont.render(&painter, QStringLiteral("neutral"), *m_unpitchedLayout.clef);

    // Entries and columns belong together by index. If the lists differ in length, the surplus is
    // not drawn: 5 entries with 3 columns give 3.
    const std::size_t count = qMin(m_unpitchedEntries.size(), m_unpitchedLayout.columns.size());
    for (std::size_t i = 0; i < count; ++i) {
        const UnpitchedEntry& entry = m_unpitchedEntries[i];
        const UnpitchedColumn& column = m_unpitchedLayout.columns[i];
        // An entry without a glyph still gets its label. Ledger lines come first, so the note head
        // covers them.
        if (column.hasGlyph) {
            painter.setPen(Qt::gray);
            for (const QLineF& ledger : column.ledgers)
                painter.drawLine(ledger);
            painter.setPen(Qt::black);
            m_musicFont.render(&painter, entry.glyphName, column.head);
        }
        // The label reads upward and ends just below the staff.
        painter.save();
        painter.translate(column.labelEnd);
        painter.rotate(-90);
        const qreal length = m_unpitchedLayout.labelLength;
        // After the turn, x runs up the screen with 0 at labelEnd. A length of 80 gives a box from
        // 80 below that point up to it, and right alignment puts the end of the text there. The
        // box reaches 7.5 to either side, which centres the label on its column.
        painter.drawText(QRectF(-length, -7.5, length, 15), Qt::AlignRight | Qt::AlignVCenter,
                         entry.label());
        painter.restore();
    }
}
