/*
 * Measures and draws the texts of one band kind, on beats or at the start of bars. The data word
 * of an element yields a text index, a font role and a frame flag through BandTextWord, and
 * measuring and drawing decode it alike. Lane sizes come from a scan of the system's entries,
 * while elementSpan gives the reach of a single text around its beat and has to follow the
 * placement in renderBeatElement. Chord names take a path of their own in both of these, with two
 * font sizes and no frame.
 */
#include "renderer/bands/kvtextbandrenderer.h"

#include "renderer/bands/bandpens.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <tuple>

KVTextBandRenderer::KVTextBandRenderer(SystemContext* system, int kind, TextFontRole role,
                                       bool centred, bool bracketedPrefix, bool chordNames)
    : KVBandRenderer(system), m_kind(kind), m_role(role), m_centred(centred),
      m_bracketedPrefix(bracketedPrefix), m_chordNames(chordNames)
{
}

// Goes through the entries of m_kind on each staff, above and below, and keeps the largest size in
// the asked direction; 0 when no staff has such an entry.
int KVTextBandRenderer::largestText(bool height)
{
    const SystemContext* owner = system();
    int largest = 0;
    const auto measure = [&](int word) {
        // A negative role means that the word brings none of its own, and the renderer's role
        // applies.
        const int role = BandTextWord::role(word);
        const QFont& font =
            context()->layoutFont(TextFontRole(role >= 0 ? role : int(m_role)), 1.0f);
        const QRect box =
            QFontMetrics(font).boundingRect(owner->bandText(BandTextWord::textIndex(word)));
        int size = height ? box.height() : box.width();
        if (BandTextWord::framed(word))
            size += 9;
        largest = std::max(largest, size);
    };
    for (int staff = 0; staff < int(owner->staves().size()); ++staff) {
        for (int group : {BandsAbove, BandsBelow}) {
            const std::map<int, BandRecord>& bands = owner->bandEntries(staff, group);
            auto it = bands.find(m_kind);
            if (it == bands.end())
                continue;
            // An entry without elements is not skipped: word 0 is measured in their place.
            if (it->second.data.empty())
                measure(0);
            for (const auto& [position, word] : it->second.data)
                measure(word);
        }
    }
    return largest;
}

std::pair<int, int> KVTextBandRenderer::elementSpan(int data)
{
    RenderContext* r = context();
    const QString text = system()->bandText(BandTextWord::textIndex(data));
    if (text.isEmpty())
        return {0, 0};
    if (m_chordNames) {
        const QRectF rect =
            r->chordNameRect(r->layoutFont(Chord, 1.0f), r->layoutFont(Chord, 0.9f), text);
        // Rounded up so that the span covers the whole name: a width of 31 gives -16 to 16.
        const int half = int(std::ceil(rect.width() / 2));
        return {-half, half};
    }
    // As drawn: centred on the beat, or from half a space before it; a frame adds 2 pixels.
    const int wordRole = BandTextWord::role(data);
    const QRectF box =
        QFontMetricsF(r->layoutFont(TextFontRole(wordRole >= 0 ? wordRole : int(m_role)), 1.0f))
            .boundingRect(text);
    // The drawing origin relative to the beat; the box's own offset is added below. A centred box
    // with x 1 and width 20 starts at -11 and spans -10 to 10; uncentred with a space of 8 it
    // starts at -4 and spans -3 to 17.
    const double start = m_centred ? -(box.width() * 0.5 + box.x()) : -double(space() / 2);
    const int frame = BandTextWord::framed(data) ? 2 : 0;
    return {int(std::floor(start + box.left())) - frame,
            int(std::ceil(start + box.right())) + frame};
}

void KVTextBandRenderer::renderBeatElement(BandElement e)
{
    RenderContext* r = context();
    const int s = space();
    const QString text = system()->bandText(BandTextWord::textIndex(e.data));
    e.painter->setPen(BandPens::black());
    if (m_chordNames) {
        const QFont font = r->font(Chord, 1.0f);
        const QFont small = r->font(Chord, 0.9f);
        const QRect rect = r->chordNameRect(font, small, text).toRect();
        // Centres the name on the beat and hangs it from the bottom of the element, half a space
        // above the last pixel row. With height 30, a space of 8 and rect.bottom() 2, the origin
        // is at e.y + 23 and the name ends at e.y + 25, 4 above row 29.
        r->drawChordName(e.painter, font, small,
                         QPointF(e.x - (rect.left() + rect.right()) / 2,
                                 e.y - int(double(s) * 0.5 + rect.bottom() - e.height + 1)),
                         text);
        return;
    }
    const int wordRole = BandTextWord::role(e.data);
    const TextFontRole role = wordRole >= 0 ? TextFontRole(wordRole) : m_role;
    r->applyFont(role, e.painter, 1.0f);
    const QRectF rect = r->textRect(role, 1.0f, text);
    const double m = m_centred ? rect.width() * 0.5 + rect.x() : double(s / 2);
    r->drawText(e.painter, QPointF(e.x - m, e.y - rect.y()), text);
    // The frame leaves 2 pixels at the left, right and top, and none below the text; elementSpan
    // counts the same 2 pixels on each side.
    if (BandTextWord::framed(e.data))
        e.painter->drawRect(
            QRectF(e.x - m + rect.x() - 2, e.y - 2, rect.width() + 4, rect.height() + 2));
}

QPair<QString, QString> KVTextBandRenderer::splitPrefix(const QString& text)
{
    // The first group is greedy, so the split falls at the last closing bracket: "[A][B]x" gives
    // "A][B" and "x".
    static const QRegularExpression bracketed(QStringLiteral("^\\[(.*)\\](.*)$"));
    // Leaves "[]" whole, as it holds neither a prefix nor a rest.
    if (text.size() > 2) {
        const QRegularExpressionMatch match = bracketed.match(text);
        if (match.hasMatch())
            return {match.captured(1), match.captured(2)};
    }
    return {QString(), text};
}

void KVTextBandRenderer::renderBarElement(KVPainter* painter, int x, int y, int, int, int, int,
                                          int data)
{
    RenderContext* r = context();
    QString text = system()->bandText(BandTextWord::textIndex(data));
    QString prefix;
    if (m_bracketedPrefix)
        std::tie(prefix, text) = splitPrefix(text);
    const int wordRole = BandTextWord::role(data);
    const TextFontRole role = wordRole >= 0 ? TextFontRole(wordRole) : m_role;
    r->applyFont(role, painter, 1.0f);
    // A text such as "[A]" has nothing left after its prefix; a space is measured instead, and the
    // prefix is placed from that rectangle.
    const QRectF rect = r->textRect(role, 1.0f, text.isEmpty() ? QStringLiteral(" ") : text);
    painter->setPen(BandPens::black());
    const int ty = y + int(-rect.y());
    // Subtracting rect.x() makes the text's box, not its origin, start right after the signature
    // spacing.
    int tx = x + int(system()->currentSignatureSpacing() - rect.x());
    if (!prefix.isEmpty()) {
        const QRectF pr = r->textRect(role, 1.0f, prefix).adjusted(-2, -2, 2, 0);
        // Saving the painter keeps the transparent brush from reaching later drawing.
        painter->save();
        painter->setBrush(Qt::transparent);
        painter->drawRect(QRectF(tx + pr.x(), ty + pr.y(), pr.width(), pr.height()));
        painter->restore();
        r->drawText(painter, QPointF(tx, ty), prefix);
        // Prefix and text share a baseline. A prefix 10 wide has a frame of 14, so the text moves
        // 18 to the right.
        tx += int(pr.width() + 4);
    }
    r->drawText(painter, QPointF(tx, ty), text);
}
