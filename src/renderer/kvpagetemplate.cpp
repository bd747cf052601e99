#include "renderer/kvpagetemplate.h"

#include "kv/score.h"
#include "kv/scoreproperty.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/interfaces/kvstylecatalogue.h"

namespace {

// Where the words that end the template's text before a field begin, when the field's value
// already starts with them ("Copyright %COPYRIGHT%" with "Copyright 1905 Ann"): the words are
// then left out so that they do not stand twice. The length of the text when nothing repeats.
qsizetype repeatedPrefixStart(const QString& literal, const QString& value)
{
    const QString start = value.trimmed();
    for (qsizetype p = 0; p < literal.size(); ++p) {
        if (p > 0 && !literal[p - 1].isSpace())
            continue;
        const QString words = literal.mid(p).trimmed();
        if (words.isEmpty())
            break;
        if (!start.startsWith(words, Qt::CaseInsensitive))
            continue;
        // Whole words only: "Copy" does not repeat the start of "Copyright".
        if (start.size() == words.size() || !start[words.size()].isLetterOrNumber())
            return p;
    }
    return literal.size();
}

} // namespace

QString KVPageTemplate::expand(const QString& text, const kv::Score* score, int pageIndex,
                               int pageCount)
{
    return expanded(text, score, pageIndex, pageCount).text;
}

KVPageTemplate::Expansion KVPageTemplate::expanded(const QString& text, const kv::Score* score,
                                                   int pageIndex, int pageCount)
{
    // The signs replace three characters by one at most: past this many characters that no
    // later field can take back, what is kept of the text is settled, and the rest of the
    // template is only read for a field that would empty it.
    constexpr qsizetype Settled = 3 * (KVStyleCatalogue::MaxTemplateLength + 1);
    QString result;
    // Where the template's own words before the next field begin in the result.
    qsizetype literalStart = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const bool settled = literalStart >= Settled;
        if (text[i] != QLatin1Char('%')) {
            if (!settled)
                result += text[i];
            ++i;
            continue;
        }
        // A field runs to the next percent sign, or to the end of the text.
        const qsizetype end = text.indexOf(QLatin1Char('%'), i + 1);
        const QString name = end < 0 ? text.mid(i + 1) : text.mid(i + 1, end - i - 1);
        i = end < 0 ? n : end + 1;
        const QString upper = name.toUpper();
        if (upper == QLatin1String("PAGE") || upper == QLatin1String("PAGES")) {
            if (!settled)
                result +=
                    QString::number(upper == QLatin1String("PAGE") ? pageIndex + 1 : pageCount);
            continue;
        }
        const kv::ScoreProperty id = kv::stringToScoreProperty(name.toLatin1().toStdString());
        if (id == kv::NoProperty)
            continue;
        const QString value = score ? QString::fromUtf8(score->property(id).c_str()) : QString();
        // A template about a text the score lacks ("Words by %WORDS%") shows nothing.
        if (value.isEmpty())
            return {};
        if (settled)
            continue;
        result.truncate(literalStart + repeatedPrefixStart(result.mid(literalStart), value));
        result += value;
        literalStart = result.size();
    }
    result.replace(QLatin1String("(c)"), QString(QChar(0x00A9)));
    result.replace(QLatin1String("(C)"), QString(QChar(0x00A9)));
    result.replace(QLatin1String("(r)"), QString(QChar(0x00AE)));
    result.replace(QLatin1String("(R)"), QString(QChar(0x00AE)));
    const QString kept = KVStyleCatalogue::drawableTemplateText(result);
    return {kept, kept.size() != result.size()};
}

QStringList KVPageTemplate::cutTemplates(const KVRendererStylesheet& style, const kv::Score& score)
{
    QStringList keys;
    for (const KVStyleDefault& entry : KVStyleCatalogue::defaults()) {
        if (!KVStyleCatalogue::isPageTemplate(entry.key))
            continue;
        if (expanded(style.stringValue(entry.key), &score, 0, 1).cut)
            keys << entry.key;
    }
    return keys;
}
