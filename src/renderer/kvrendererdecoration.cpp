// Page decoration of the page and parchment modes: header and footer texts from the style's
// templates, and the global tempo mark of the first page.

#include "renderer/kvrendererimpl.h"

#include "kv/automation.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scoreproperty.h"
#include "kv/scoreview.h"
#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvpagetemplate.h"

#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// One text of a header or footer: the flag that shows it, its template, font and alignment.
struct TextItem
{
    const char* flag;
    const char* text;
    TextFontRole role;
    const char* alignment;
};

constexpr TextItem kTitle{"Header/drawTitle", "Header/Title", Title, "Header/TitleAlignment"};
constexpr TextItem kSubtitle{"Header/drawSubtitle", "Header/Subtitle", Subtitle,
                             "Header/SubtitleAlignment"};
constexpr TextItem kArtist{"Header/drawArtist", "Header/Artist", Artist, "Header/ArtistAlignment"};
constexpr TextItem kAlbum{"Header/drawAlbum", "Header/Album", Album, "Header/AlbumAlignment"};
constexpr TextItem kWordsAndMusic{"Header/drawWordsAndMusic", "Header/WordsAndMusic", WordsAndMusic,
                                  "Header/WordsAndMusicAlignment"};
constexpr TextItem kWords{"Header/drawWords", "Header/Words", Words, "Header/WordsAlignment"};
constexpr TextItem kMusic{"Header/drawMusic", "Header/Music", Music, "Header/MusicAlignment"};
constexpr TextItem kTabber{"Header/drawTabber", "Header/Tabber", Tabber, "Header/TabberAlignment"};

// The three texts of a footer: the first line (page number or running footer), the copyright
// lines and the second copyright text, which shares the copyright's font and alignment.
struct FooterKeys
{
    TextItem first;
    TextItem copyright;
    const char* copyright2Flag;
    const char* copyright2Text;
};

constexpr FooterKeys kFirstFooter{
    {"Footer/drawPageNumber", "Footer/PageNumber", PageNumber, "Footer/PageNumberAlignment"},
    {"Footer/drawCopyright", "Footer/Copyright", Copyright, "Footer/CopyrightAlignment"},
    "Footer/drawCopyright2",
    "Footer/Copyright2"};
constexpr FooterKeys kOddFooter{
    {"Odd/drawOddFooter", "Odd/OddFooter", OddFooter, "Odd/OddFooterAlignment"},
    {"Odd/drawOddCopyright", "Odd/OddCopyright", OddCopyright, "Odd/OddCopyrightAlignment"},
    "Odd/drawOddCopyright2",
    "Odd/OddCopyright2"};
constexpr FooterKeys kEvenFooter{
    {"Even/drawEvenFooter", "Even/EvenFooter", EvenFooter, "Even/EvenFooterAlignment"},
    {"Even/drawEvenCopyright", "Even/EvenCopyright", EvenCopyright, "Even/EvenCopyrightAlignment"},
    "Even/drawEvenCopyright2",
    "Even/EvenCopyright2"};

constexpr TextItem kOddHeader{"Odd/drawOddHeader", "Odd/OddHeader", OddHeader,
                              "Odd/OddHeaderAlignment"};
constexpr TextItem kEvenHeader{"Even/drawEvenHeader", "Even/EvenHeader", EvenHeader,
                               "Even/EvenHeaderAlignment"};

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// A word of up to this many characters is measured whole; a longer one by starts of doubling
// length, so that measuring it costs in proportion to what fits on a line, not to its length.
constexpr qsizetype MeasuredWhole = 256;

// Whether `word` fits whole after `start` on a line no wider than `width`.
template <typename WidthOf>
bool fitsWhole(const QString& start, QStringView word, int width, WidthOf widthOf)
{
    const qsizetype size = word.size();
    for (qsizetype n = std::min(size, MeasuredWhole);; n = std::min(size, 2 * n)) {
        QString candidate = start;
        if (widthOf(candidate.append(word.left(n))) > width)
            return false;
        if (n == size)
            return true;
    }
}

// The number of characters that start `word` and fit on a line no wider than `width` (0 when
// not even one does).
template <typename WidthOf>
qsizetype fittingLength(QStringView word, int width, WidthOf widthOf)
{
    const auto fits = [&](qsizetype n) { return widthOf(word.left(n).toString()) <= width; };
    const qsizetype size = word.size();
    // `good` characters fit, `bad` do not.
    qsizetype good = 0;
    qsizetype bad = 0;
    for (qsizetype n = std::min(size, MeasuredWhole);; n = std::min(size, 2 * n)) {
        if (!fits(n)) {
            bad = n;
            break;
        }
        good = n;
        if (n == size)
            return size;
    }
    while (bad - good > 1) {
        const qsizetype middle = good + (bad - good) / 2;
        (fits(middle) ? good : bad) = middle;
    }
    return good;
}

// The lines a text takes when no line may be wider than `width`: broken at spaces, and a word
// wider than the width between its characters. A text that fits stays one line as it is. The
// cost grows with the text's length times the log of a line's.
template <typename WidthOf>
QStringList fitLines(const QString& text, int width, WidthOf widthOf)
{
    if (text.isEmpty() || width <= 0 || widthOf(text) <= width)
        return {text};
    QStringList lines;
    QString line;
    for (QStringView word : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty()) {
            QString start = line + QLatin1Char(' ');
            if (fitsWhole(start, word, width, widthOf)) {
                line = start.append(word);
                continue;
            }
            lines << line;
            line.clear();
        }
        // The word starts a line; a part too wide for one line is broken off, at least one
        // character at a time.
        for (;;) {
            const qsizetype fits = fittingLength(word, width, widthOf);
            if (fits == word.size()) {
                line = word.toString();
                break;
            }
            const qsizetype cut = std::max<qsizetype>(fits, 1);
            lines << word.left(cut).toString();
            word = word.mid(cut);
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

// Texts placed on one line of a header or in the columns of a footer; alignment 0 left,
// 1 centred, 2 right.
struct KVRendererImpl::DecorationText
{
    QString text;
    TextFontRole role;
    int alignment;
};

bool KVRendererImpl::usesEvenSettings(int pageIndex) const
{
    return pageIndex > 0 && m_stylesheet && m_stylesheet->boolValue(key("Even/enable")) &&
           pageIndex % 2 == 1;
}

QString KVRendererImpl::decorationSettings() const
{
    if (!m_stylesheet)
        return {};
    QString settings;
    auto add = [&](const TextItem& t) {
        settings += QString::number(m_stylesheet->boolValue(key(t.flag))) + QLatin1Char('|') +
                    m_stylesheet->stringValue(key(t.text)) + QLatin1Char('|') +
                    QString::number(m_stylesheet->intValue(key(t.alignment))) + QLatin1Char('|');
    };
    for (const TextItem* t : {&kTitle, &kSubtitle, &kArtist, &kAlbum, &kWordsAndMusic, &kWords,
                              &kMusic, &kTabber, &kOddHeader, &kEvenHeader})
        add(*t);
    for (const FooterKeys* f : {&kFirstFooter, &kOddFooter, &kEvenFooter}) {
        add(f->first);
        add(f->copyright);
        add(TextItem{f->copyright2Flag, f->copyright2Text, f->copyright.role,
                     f->copyright.alignment});
    }
    settings += QString::number(m_stylesheet->boolValue(key("Even/enable")));
    return settings;
}

QString KVRendererImpl::expandTemplate(int pageIndex, const QString& text) const
{
    return KVPageTemplate::expand(text, m_scoreView ? m_scoreView->parentScore() : nullptr,
                                  pageIndex, pageCount());
}

QRect KVRendererImpl::decorationTextRect(const QString& text, TextFontRole role)
{
    if (text.isEmpty())
        return {};
    // Measured at zoom 1 and rounded as the view maps a rectangle at zoom 1 (plus one half,
    // toward zero), whatever the zoom, so that the page layout is the same at every zoom.
    const QRect r = QFontMetrics(layoutFont(role, 1.0f)).boundingRect(text);
    const auto round = [](int v) { return int(double(v) + 0.5); };
    const int left = round(r.left());
    const int top = round(r.top());
    return QRect(left, top, round(r.width()), round(r.height()));
}

// The lines of the first page's header, top to bottom; one line holds two texts when the words
// and music credits are aligned differently.
std::vector<std::vector<KVRendererImpl::DecorationText>> KVRendererImpl::firstHeaderLines() const
{
    const KVRendererStylesheet& style = *m_stylesheet;
    std::vector<std::vector<DecorationText>> lines;
    auto item = [&](const TextItem& t) {
        return DecorationText{expandTemplate(0, style.stringValue(key(t.text))), t.role,
                              style.intValue(key(t.alignment))};
    };
    auto add = [&](const TextItem& t) {
        if (style.boolValue(key(t.flag)))
            lines.push_back({item(t)});
    };
    add(kTitle);
    add(kSubtitle);
    add(kArtist);
    add(kAlbum);

    const kv::Score* score = m_scoreView ? m_scoreView->parentScore() : nullptr;
    const std::string words = score ? score->property(kv::Words) : std::string();
    const std::string music = score ? score->property(kv::Music) : std::string();
    if (style.boolValue(key(kWordsAndMusic.flag)) && !words.empty() && words == music) {
        lines.push_back({item(kWordsAndMusic)});
    } else {
        DecorationText w = item(kWords);
        DecorationText m = item(kMusic);
        if (!style.boolValue(key(kWords.flag)))
            w.text.clear();
        if (!style.boolValue(key(kMusic.flag)))
            m.text.clear();
        if (!w.text.isEmpty() || !m.text.isEmpty()) {
            if (w.alignment == m.alignment) {
                lines.push_back({w});
                lines.push_back({m});
            } else {
                lines.push_back({w, m});
            }
        }
    }
    add(kTabber);
    return lines;
}

// The header line of a later page: empty when it is not shown.
std::vector<KVRendererImpl::DecorationText> KVRendererImpl::runningHeader(int pageIndex) const
{
    const TextItem& t = usesEvenSettings(pageIndex) ? kEvenHeader : kOddHeader;
    if (!m_stylesheet->boolValue(key(t.flag)))
        return {};
    return {DecorationText{expandTemplate(pageIndex, m_stylesheet->stringValue(key(t.text))),
                           t.role, m_stylesheet->intValue(key(t.alignment))}};
}

// A footer's texts in drawing order, each in the column of its alignment.
std::vector<KVRendererImpl::DecorationText> KVRendererImpl::footerTexts(int pageIndex) const
{
    const KVRendererStylesheet& style = *m_stylesheet;
    const FooterKeys& keys = pageIndex == 0                ? kFirstFooter
                             : usesEvenSettings(pageIndex) ? kEvenFooter
                                                           : kOddFooter;
    std::vector<DecorationText> texts;
    if (style.boolValue(key(keys.first.flag)))
        texts.push_back({expandTemplate(pageIndex, style.stringValue(key(keys.first.text))),
                         keys.first.role, style.intValue(key(keys.first.alignment))});
    const int copyrightAlignment = style.intValue(key(keys.copyright.alignment));
    QString copyright;
    if (style.boolValue(key(keys.copyright.flag)))
        copyright = expandTemplate(pageIndex, style.stringValue(key(keys.copyright.text)));
    const QStringList lines = copyright.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        texts.push_back({line, keys.copyright.role, copyrightAlignment});
    if (!copyright.isEmpty() && style.boolValue(key(keys.copyright2Flag)))
        texts.push_back({expandTemplate(pageIndex, style.stringValue(key(keys.copyright2Text))),
                         keys.copyright.role, copyrightAlignment});
    return texts;
}

// The lines of a header or footer text inside the margins: the text's own line breaks are
// kept, and a line wider than the page is wrapped, so that nothing of it is drawn past the
// page's edge.
QStringList KVRendererImpl::decorationLines(const DecorationText& t, int width)
{
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\n|\\r"));
    QStringList lines;
    for (const QString& paragraph : t.text.split(breaks, Qt::SkipEmptyParts))
        lines += fitLines(paragraph, width, [&](const QString& text) {
            return decorationTextRect(text, t.role).width();
        });
    return lines;
}

int KVRendererImpl::decorationHeight(const DecorationText& t, int width)
{
    int height = 0;
    for (const QString& line : decorationLines(t, width))
        height += decorationTextRect(line, t.role).height();
    return height;
}

int KVRendererImpl::decorationWidth() const
{
    return std::max(0, m_pageSize.width() - (m_leftMargin + m_rightMargin));
}

int KVRendererImpl::headerLinesHeight(const std::vector<std::vector<DecorationText>>& lines)
{
    int height = 0;
    for (const auto& line : lines) {
        int tallest = 0;
        for (const DecorationText& t : line)
            tallest = std::max(tallest, decorationHeight(t, decorationWidth()));
        height += tallest;
    }
    return height;
}

int KVRendererImpl::footerHeight(const std::vector<DecorationText>& texts)
{
    std::array<int, 3> columns{};
    for (const DecorationText& t : texts) {
        // A footer text aligned outside the three columns takes no room and is not drawn.
        if (t.alignment < 0 || t.alignment > 2)
            continue;
        columns[size_t(t.alignment)] += decorationHeight(t, decorationWidth());
    }
    return *std::max_element(columns.begin(), columns.end());
}

void KVRendererImpl::layoutHeaderAndFooter()
{
    if (m_displayMode != PageDisplay && m_displayMode != ParchmentDisplay)
        return;
    m_firstHeaderHeight = m_firstFooterHeight = 0;
    m_oddHeaderHeight = m_evenHeaderHeight = m_oddFooterHeight = m_evenFooterHeight = 0;
    if (m_stylesheet) {
        m_firstHeaderHeight = headerLinesHeight(firstHeaderLines());
        m_firstFooterHeight = footerHeight(footerTexts(0));
        // Page index 2 (page 3) always uses the odd settings, index 1 the even ones when enabled.
        m_oddHeaderHeight = headerLinesHeight({runningHeader(2)});
        m_oddFooterHeight = footerHeight(footerTexts(2));
        if (m_stylesheet->boolValue(key("Even/enable"))) {
            m_evenHeaderHeight = headerLinesHeight({runningHeader(1)});
            m_evenFooterHeight = footerHeight(footerTexts(1));
        } else {
            m_evenHeaderHeight = m_oddHeaderHeight;
            m_evenFooterHeight = m_oddFooterHeight;
        }
    }
    m_tempoReserve = globalTempoHeight();
    m_chordDiagramsReserve = chordDiagramsBlockHeight();
    m_tuningReserve = tuningBlockHeight();
    placePageContentRects();
}

// Draws a text with its top edge at the cursor, wrapped to the box's width, and returns its
// height.
int KVRendererImpl::drawDecorationText(KVPainter* painter, const DecorationText& t,
                                       const QRect& box, int cursor)
{
    const int width = box.width();
    int height = 0;
    for (const QString& line : decorationLines(t, width)) {
        const QRect r = decorationTextRect(line, t.role);
        if (r.isNull())
            continue;
        const int offset = t.alignment == 1   ? (width - r.width()) / 2
                           : t.alignment == 2 ? width - r.width()
                                              : 0;
        applyFont(t.role, painter, 1.0f);
        painter->drawText(QPoint(box.left() + offset, box.top() + cursor + height - r.top()), line);
        height += r.height();
    }
    return height;
}

void KVRendererImpl::drawHeaderAndFooter(KVPainter* painter, int pageIndex, const QRect& pageRect,
                                         const QRect& contentRect, const QRect& exposed)
{
    if ((m_displayMode != PageDisplay && m_displayMode != ParchmentDisplay) || !m_stylesheet)
        return;
    painter->save();
    painter->setClipRect(pageRect & exposed);
    const bool first = pageIndex == 0;
    const bool even = usesEvenSettings(pageIndex);
    const int headerHeight = first  ? m_firstHeaderHeight
                             : even ? m_evenHeaderHeight
                                    : m_oddHeaderHeight;
    const int footerHeightPx = first  ? m_firstFooterHeight
                               : even ? m_evenFooterHeight
                                      : m_oddFooterHeight;
    const QRect header(pageRect.left() + m_leftMargin, pageRect.top() + m_topMargin,
                       contentRect.width(), headerHeight);
    const QRect footer(header.left(), pageRect.bottom() + 1 - (m_bottomMargin + footerHeightPx),
                       contentRect.width(), footerHeightPx);
    auto background = [&](const QRect& box, const QColor& debugColour) {
        if (m_debugger && first)
            painter->fillRect(box, QBrush(debugColour));
        else if (!m_printing)
            painter->fillRect(box, pageBrush());
    };
    const bool showHeader = header.intersects(exposed) && header.intersects(pageRect);
    const bool showFooter = footer.intersects(exposed) && footer.intersects(pageRect);

    if (showHeader) {
        background(header, Qt::red);
        int cursor = 0;
        const auto lines = first
                               ? firstHeaderLines()
                               : std::vector<std::vector<DecorationText>>{runningHeader(pageIndex)};
        for (const auto& line : lines) {
            int tallest = 0;
            for (DecorationText t : line) {
                // Header texts aligned otherwise sit at the left.
                if (t.alignment < 0 || t.alignment > 2)
                    t.alignment = 0;
                tallest = std::max(tallest, drawDecorationText(painter, t, header, cursor));
            }
            cursor += tallest;
        }
    }
    if (showFooter) {
        background(footer, Qt::green);
        std::array<int, 3> cursors{};
        for (const DecorationText& t : footerTexts(pageIndex)) {
            if (t.alignment < 0 || t.alignment > 2)
                continue;
            cursors[size_t(t.alignment)] +=
                drawDecorationText(painter, t, footer, cursors[size_t(t.alignment)]);
        }
    }
    painter->restore();
}

void KVRendererImpl::drawGlobalTempo(KVPainter* painter, const QRect& pageRect,
                                     const QRect& firstContentRect, const QRect& exposed)
{
    const int height = globalTempoHeight();
    if (!m_scoreView || height <= 0)
        return;
    const kv::Score* score = m_scoreView->parentScore();
    const kv::MasterTrack* master = score ? score->masterTrack() : nullptr;
    if (!master)
        return;
    const int space = m_spaceSize;
    const int top = pageRect.top() + firstContentRect.top();
    const QRect band(QPoint(pageRect.left() + firstContentRect.left(), top - height),
                     QPoint(pageRect.left() + firstContentRect.right(), top - 1));
    if (!band.intersects(exposed))
        return;
    painter->save();
    painter->setClipRect(band & exposed);

    const double x0 = band.left() + 8 * space;
    const double y0 = band.top() + 2 * space;
    const QString label = QString::fromUtf8(master->tempoLabel().c_str());
    applyFont(Tempo, painter, 1.0f);
    painter->drawText(QPointF(x0, y0), label);
    const QRect labelRect = decorationTextRect(label, Tempo);
    double right = x0 + labelRect.width();
    const double cursor = right + 2 * space;
    painter->setRenderHint(QPainter::Antialiasing, true);

    int head = -1;
    bool flag = false;
    bool dot = false;
    switch (master->tempoUnit()) {
    case 0:
    case 2:
        head = Glyph::quarter;
        break;
    case 1:
        head = Glyph::quarter;
        flag = true;
        break;
    case 3:
        head = Glyph::quarter;
        dot = true;
        break;
    case 4:
        head = Glyph::half;
        break;
    case 5:
        head = Glyph::half;
        dot = true;
        break;
    default:
        break;
    }
    const QString value = QStringLiteral("= %1").arg(master->tempoValue());
    QPointF valueAt(cursor + space, y0);
    if (head >= 0) {
        painter->drawGlyphAt(this, 1.0f, head, cursor, y0);
        const QPointF a = glyphRightAnchor(1.0f, unsigned(head));
        right = std::max(right, cursor + glyphInkRect(1.0f, unsigned(head)).right());
        const QPointF stemBottom(cursor + a.x(), y0 + a.y());
        const QPointF stemTop(stemBottom.x(), stemBottom.y() - 2 * space);
        if (m_printing) {
            // A print preview shows the page scaled down, where a filled rectangle thinner than
            // a pixel vanishes: the stem is drawn as the notes' stems are.
            painter->setPen(QPen(Qt::black, 0));
            painter->drawVerticalStroke(QLineF(stemTop, stemBottom), float(space));
        } else if (m_zoom <= 1.0f) {
            painter->setPen(QPen(Qt::black, 0));
            painter->drawLine(QPointF(stemTop.x() - 0.5, stemTop.y()),
                              QPointF(stemBottom.x() - 0.5, stemBottom.y()));
        } else {
            painter->fillRect(QRectF(stemTop.x(), stemTop.y(), 0.5, 2.0 * space),
                              QBrush(Qt::black));
        }
        if (flag) {
            const QPointF f = glyphLeftAnchor(1.0f, Glyph::flag);
            const QPointF at(stemTop.x() - f.x(), stemTop.y() - f.y());
            painter->drawGlyphAt(this, 1.0f, Glyph::flag, at.x(), at.y());
            right = std::max(right, at.x() + glyphInkRect(1.0f, Glyph::flag).right());
        }
        if (dot) {
            const double dx = cursor + 3 * space / 2;
            painter->drawGlyphAt(this, 1.0f, Glyph::augmentationDot, dx, y0);
            right = std::max(right, dx + glyphInkRect(1.0f, Glyph::augmentationDot).right());
        }
        valueAt = QPointF(cursor + a.x() + space, y0 + a.y());
    }
    applyFont(Tempo, painter, 1.0f);
    painter->drawText(valueAt, value);
    right = std::max(right, valueAt.x() + decorationTextRect(value, Tempo).width() + space);
    painter->restore();

    HitZone zone;
    zone.type = GlobalTempoZone;
    zone.staffIndex = -1;
    zone.rect = QRect(QPoint(int(x0), band.top()), QPoint(int(right), band.bottom()))
                    .translated(m_viewportPos);
    addRendererHitZone(zone);
}
