/*
 * Splits a chord name into single-character text runs and music symbols, then measures or paints
 * them from left to right. layout() makes the runs and, for the word style, first passes what
 * follows the root through rewriteForWords(). rect() and draw() each walk a fresh list with the
 * same pen arithmetic, so a change of spacing in one has to be made in the other, or the measured
 * rectangle no longer fits the ink. Names that begin with an apostrophe skip the runs in both.
 */
#include "renderer/kvchordnametypesetter.h"

#include "renderer/interfaces/glyphid.h"
#include "renderer/interfaces/kvglyphsource.h"
#include "renderer/interfaces/kvpainter.h"

#include <QFontMetricsF>

#include <algorithm>
#include <array>

namespace {

// dx and dy multiply the box measured at scale; a dy of -2.0 on a box 4 high raises the symbol by
// 8.
struct SymbolPlacement
{
    int glyph;
    float scale;
    double dx;
    double dy;
};

// Raised symbols: their size and displacement as fractions of their own width and height.
constexpr std::array<SymbolPlacement, 5> symbols = {{
    {Glyph::sharp, 0.7f, 0.5, -0.5},
    {Glyph::flat, 0.7f, 0.4, -0.5},
    {Glyph::degree, 0.5f, 0.5, -2.0},
    {Glyph::oSlash, 0.5f, 0.5, -1.0},
    {Glyph::triangle, 0.8f, 0.5, -1.0},
}};

const QChar sharpSign(0x266F);
const QChar flatSign(0x266D);
// The jazz chord font's minor sign.
const QChar jazzMinor(0x2013);

bool startsWithDigit(const QString& text)
{
    return !text.isEmpty() && text.front().isDigit();
}

} // namespace

// A zoom that is not positive becomes 1, because characterRun() and glyphSize() divide by it.
KVChordNameTypesetter::KVChordNameTypesetter(KVGlyphSource& glyphs, float zoom, int style,
                                             bool jazz)
    : m_glyphs(glyphs), m_zoom(zoom > 0.0f ? zoom : 1.0f), m_style(style), m_jazz(jazz)
{
}

ChordNameRun KVChordNameTypesetter::characterRun(const QFont& font, QChar character) const
{
    ChordNameRun run;
    const QFontMetricsF metrics(font);
    QRectF box = metrics.boundingRect(character);
    // A blank has no ink: it takes its advance.
    if (character.isSpace())
        box = QRectF(0, 0, metrics.horizontalAdvance(character), 0);
    // The metrics belong to the zoomed font; dividing by the zoom gives scene units, so 12 pixels
    // at zoom 2 become 6.
    run.box =
        QRectF(box.x() / m_zoom, box.y() / m_zoom, box.width() / m_zoom, box.height() / m_zoom);
    run.character = character;
    return run;
}

ChordNameRun KVChordNameTypesetter::glyphRun(int glyph) const
{
    // The glyph must have an entry in symbols, since the result is dereferenced without a test for
    // end(). layout() asks only for the five listed.
    const auto placement =
        std::find_if(symbols.begin(), symbols.end(),
                     [glyph](const SymbolPlacement& p) { return p.glyph == glyph; });
    ChordNameRun run;
    run.isText = false;
    run.glyph = glyph;
    run.scale = placement->scale;
    const QRectF box = m_glyphs.glyphBox(run.scale, unsigned(glyph));
    const QPointF anchor = m_glyphs.glyphLeftAnchor(run.scale, unsigned(glyph));
    // The box is moved so that the glyph's left anchor becomes the run's origin; the offset stays
    // separate and uses only the box's size.
    run.box = box.translated(-anchor);
    run.offset = QPointF(placement->dx * box.width(), placement->dy * box.height());
    return run;
}

QString KVChordNameTypesetter::rewriteForWords(const QString& rest, bool jazz,
                                               bool accidentalAfterRoot)
{
    // These words stay whole so that the jazz replacement of "m" does not touch the letter in
    // "dim" or "maj".
    static const QStringList words = {QStringLiteral("add"), QStringLiteral("aug"),
                                      QStringLiteral("dim"), QStringLiteral("maj"),
                                      QStringLiteral("sus")};
    QStringList tokens;
    for (qsizetype i = 0; i < rest.size();) {
        const QString three = rest.mid(i, 3);
        if (words.contains(three)) {
            tokens << three;
            i += 3;
        } else if (rest[i] == QLatin1Char('m')) {
            tokens << (jazz ? QString(jazzMinor) : QStringLiteral("m"));
            ++i;
        } else if (rest[i].isDigit()) {
            qsizetype end = i;
            while (end < rest.size() && rest[end].isDigit())
                ++end;
            tokens << rest.mid(i, end - i);
            i = end;
        } else {
            tokens << QString(rest[i]);
            ++i;
        }
    }
    QString out;
    QString previous;
    for (const QString& token : tokens) {
        const bool sign = token == QLatin1String("+") || token == QLatin1String("-") ||
                          token == QLatin1String("#") || token == QString(sharpSign) ||
                          token == QString(flatSign);
        // The number is already in out, so it is cut off and written again behind its sign: "7/9"
        // loses the 9, then gains "-9".
        if (sign && startsWithDigit(previous)) {
            out.chop(previous.size());
            if (!out.isEmpty() || accidentalAfterRoot) {
                out += token + previous;
            } else {
                out += QLatin1Char('(') + token + previous + QLatin1Char(')');
                // The bracket joins previous so that a second sign cuts off both characters: "5+-"
                // goes from "(+5)" to "(+-5)".
                previous += QLatin1Char(')');
            }
        } else {
            out += token;
            previous = token;
        }
    }
    return out;
}

QList<ChordNameRun> KVChordNameTypesetter::layout(const QFont& chordFont, const QString& name) const
{
    QList<ChordNameRun> runs;
    if (name.isEmpty())
        return runs;
    // The first character is text whatever it is; the signs after it are handled in the loop.
    runs << characterRun(chordFont, name.front());
    QString rest = name.mid(1);
    const bool accidentalAfterRoot =
        !rest.isEmpty() && (QStringLiteral("-+#b").contains(rest.front()) ||
                            rest.front() == sharpSign || rest.front() == flatSign);
    if (m_style == Words)
        rest = rewriteForWords(rest, m_jazz, accidentalAfterRoot);

    bool minor = false;
    const auto text = [&](const QString& characters) {
        for (QChar c : characters)
            runs << characterRun(chordFont, c);
    };
    // A match also consumes the text, so the order of the tests below matters: longer pieces come
    // before their own beginnings, such as "dim7" before "dim".
    const auto take = [&](const char* front) {
        if (!rest.startsWith(QLatin1String(front)))
            return false;
        rest.remove(0, qsizetype(std::char_traits<char>::length(front)));
        return true;
    };
    // Each branch removes at least one character, which ends the loop.
    while (!rest.isEmpty()) {
        if (take("m6/5-")) {
            if (m_style == Symbols) {
                runs << glyphRun(Glyph::degree);
                text(QStringLiteral("7"));
            } else {
                text(QStringLiteral("7dim"));
            }
        } else if (take("m7/5-")) {
            if (m_style == Symbols)
                runs << glyphRun(Glyph::oSlash);
            else
                text(QStringLiteral("7dim"));
        } else if (take("dim7") || take("7dim")) {
            if (m_style == Symbols) {
                runs << glyphRun(Glyph::degree);
                text(QStringLiteral("7"));
            } else {
                text(m_style == Words ? QStringLiteral("dim7") : QStringLiteral("7dim"));
            }
        } else if (take("dim")) {
            if (m_style == Symbols)
                runs << glyphRun(Glyph::degree);
            else
                text(QStringLiteral("dim"));
        } else if (rest.startsWith(QLatin1String("add")) || rest.startsWith(QLatin1String("sus"))) {
            // The digits go with the word; otherwise the symbol style would read the 5 of "add5+"
            // as the start of "5+" and write " aug".
            qsizetype end = 3;
            while (end < rest.size() && rest[end].isDigit())
                ++end;
            text(rest.left(end));
            rest.remove(0, end);
        } else if (take("5+")) {
            text(m_style == Symbols ? QStringLiteral(" aug") : QStringLiteral("5+"));
        } else if (take("7M")) {
            if (m_style == Symbols)
                runs << glyphRun(Glyph::triangle);
            else if (m_style == Words)
                text(minor ? QStringLiteral(" (maj7)") : QStringLiteral("maj7"));
            else
                text(QStringLiteral("7M"));
        } else if (rest.front().isDigit()) {
            // The slash is part of the number, so "7/5+" becomes the text "7/5" and a sharp glyph;
            // the "5+" test above sees only a 5 that starts a piece.
            qsizetype end = 0;
            while (end < rest.size() && (rest[end].isDigit() || rest[end] == QLatin1Char('/')))
                ++end;
            text(rest.left(end));
            rest.remove(0, end);
        } else if (rest.front() == QLatin1Char('#') || rest.front() == QLatin1Char('+') ||
                   rest.front() == sharpSign) {
            runs << glyphRun(Glyph::sharp);
            rest.remove(0, 1);
        } else if (rest.front() == QLatin1Char('-') || rest.front() == QLatin1Char('b') ||
                   rest.front() == flatSign) {
            runs << glyphRun(Glyph::flat);
            rest.remove(0, 1);
        } else if (rest.startsWith(QLatin1String("maj"))) {
            text(rest.left(3));
            rest.remove(0, 3);
        } else if (QStringLiteral("()Mm").contains(rest.front()) || rest.front() == jazzMinor) {
            // The jazz sign counts as well, because rewriteForWords() may have replaced the "m" by
            // now.
            minor = minor || rest.front() == QLatin1Char('m') || rest.front() == jazzMinor;
            text(rest.left(1));
            rest.remove(0, 1);
        } else {
            // A word ("alt", "omit") as it is written; any other character alone, so that the
            // signs after it still become glyphs.
            qsizetype end = 1;
            while (rest.front().isLetter() && end < rest.size() && rest[end].isLetter())
                ++end;
            text(rest.left(end));
            rest.remove(0, end);
        }
    }
    return runs;
}

double KVChordNameTypesetter::glyphSize(const QFont& chordFont) const
{
    // The font must be sized in pixels, as QFont reports a pixel size of -1 for a point size. 22
    // pixels at zoom 2 give a factor of 1.
    return double(chordFont.pixelSize()) / (double(m_zoom) * 11.0);
}

QRectF KVChordNameTypesetter::rect(const QFont& chordFont, const QString& name) const
{
    if (name.startsWith(QLatin1Char('\''))) {
        // Removes every apostrophe, not just the leading one; draw() does the same.
        const QString literal = QString(name).remove(QLatin1Char('\''));
        return literal.isEmpty() ? QRectF(0, 0, 0, 0)
                                 : QFontMetricsF(chordFont).boundingRect(literal);
    }
    // The runs where draw puts them.
    QRectF united;
    double pen = 0.0;
    const double size = glyphSize(chordFont);
    for (const ChordNameRun& run : layout(chordFont, name)) {
        // Text boxes already have the size of the font, while glyph boxes have the layout size and
        // still need the factor.
        const double factor = run.isText ? 1.0 : size;
        const double left = run.isText ? pen + run.box.x() + run.offset.x()
                                       : pen + size * (run.box.x() + run.offset.x());
        const QRectF placed(left, factor * (run.box.y() + run.offset.y()), factor * run.box.width(),
                            factor * run.box.height());
        united = united.isNull() ? placed : united.united(placed);
        // Cancels the box.x() added in the next step, so a glyph advances by offset and width
        // alone. At size 1 with x -2, width 8 and offset 4, the ink spans 2 to 10 and the pen
        // moves 12 + 1 = 13.
        if (!run.isText)
            pen -= size * run.box.x();
        // The last 1.0 is the gap to the next run; it moves the pen but does not widen the
        // rectangle, even after the last run.
        pen += factor * (run.box.x() + run.box.width() + run.offset.x()) + 1.0;
    }
    return united.isNull() ? QRectF(0, 0, 0, 0) : united;
}

void KVChordNameTypesetter::draw(KVPainter* painter, const QFont& chordFont,
                                 const QPointF& position, const QString& name) const
{
    if (name.startsWith(QLatin1Char('\''))) {
        painter->setFont(chordFont);
        painter->drawText(position, QString(name).remove(QLatin1Char('\'')));
        return;
    }
    QPointF pen = position;
    const double size = glyphSize(chordFont);
    for (const ChordNameRun& run : layout(chordFont, name)) {
        const double factor = run.isText ? 1.0 : size;
        if (run.isText) {
            painter->setFont(chordFont);
            painter->drawText(pen + run.offset, QString(run.character));
        } else {
            // The box was measured at run.scale, so the painted glyph needs both factors, its
            // position only size.
            painter->drawGlyphAt(&m_glyphs, float(size * double(run.scale)), run.glyph,
                                 pen.x() + size * (run.box.x() + run.offset.x()),
                                 pen.y() + size * (run.box.y() + run.offset.y()));
            // Comes after the drawing, which still needs the uncorrected pen.
            pen.rx() -= size * run.box.x();
        }
        pen.rx() += factor * (run.box.x() + run.box.width() + run.offset.x()) + 1.0;
    }
}
