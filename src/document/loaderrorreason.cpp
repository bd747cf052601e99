#include "document/loaderrorreason.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const char* const Context = "LoadErrorReason";

// The readers' texts, word for word; %1 to %9 stand for their details. They are tried in this
// order, in which a text comes before the texts that stand in its details: first a line's
// sentences joined by "; ", then the sentences, then a list's items joined by ", ", then the
// items.
const char* const Reasons[] = {
    QT_TRANSLATE_NOOP("LoadErrorReason", "%1; %2"),
    // MusicXML importer
    QT_TRANSLATE_NOOP("LoadErrorReason", "The file is not valid XML: %1 at byte %2"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "The file is not a MusicXML score (no score-partwise or score-timewise "
                      "element)"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The MusicXML file could not be read completely"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The MusicXML file holds no part"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The MusicXML file holds no measure"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Cannot create a track for part \"%1\""),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The MusicXML file is larger than %1 MB"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The MusicXML score is larger than %1 MB"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The compressed MusicXML file cannot be opened: %1"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The compressed MusicXML file has no entry \"%1\""),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "The compressed MusicXML file has an unreadable META-INF/container.xml"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "The compressed MusicXML file names no score in META-INF/container.xml"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "The compressed MusicXML file has an oversized META-INF/container.xml"),
    // Native importer
    QT_TRANSLATE_NOOP("LoadErrorReason", "The score file cannot be opened: %1"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The score entry is not valid XML: %1"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The score file holds no score"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The score file is too large"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The score file names an unknown instrument \"%1\""),
    // Container archive
    QT_TRANSLATE_NOOP("LoadErrorReason", "Can't access the bundle %1: %2"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "the archive is damaged: %1"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "the archive cannot be read: %1"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "the archive is missing"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "not a native container (no \"BCF\" signature)"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "unsupported container version %1"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "the archive has more than %1 entries"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "the entries hold more than %1 bytes"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "the container is larger than %1 bytes"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "entry \"%1\" is encrypted"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "entry \"%1\" has an invalid name"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "entry \"%1\" appears twice"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "entry \"%1\" is shorter than announced"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "entry \"%1\" is longer than announced"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "entry %1 cannot be read"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "entry \"%1\": %2"),
    // XML parser
    QT_TRANSLATE_NOOP("LoadErrorReason", "Could not allocate memory"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Internal error occurred"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Could not determine tag type"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "Error parsing document declaration/processing instruction"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Error parsing comment"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Error parsing CDATA section"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Error parsing document type declaration"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Error parsing PCDATA section"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Error parsing start element tag"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Error parsing element attribute"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Error parsing end element tag"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Start-end tags mismatch"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "No document element found"),
    // Zip archive
    QT_TRANSLATE_NOOP("LoadErrorReason", "Not a zip archive"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Zip archive inconsistent"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Premature end of file"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "CRC error"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Compressed data invalid"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Compression method not supported"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Encryption method not supported"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Multi-disk zip archives not supported"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Malloc failure"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Read error: %1"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Seek error: %1"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "Zlib error: %1"),
    // Layout budget: a score too costly to lay out, the texts cut to what can be drawn
    QT_TRANSLATE_NOOP("LoadErrorReason", "The MusicXML file"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The score file"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "%1 is too large to show: it holds more than %2 beats (each bar of a staff "
                      "counts as three beats, every note of a chord after its first as one, every "
                      "tempo mark as one, every %3 bytes of text as one, every chord name as %4 "
                      "and every chord diagram as %5, and a stringed track's beats and bars count "
                      "twice for its tablature)"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "%1 is too large to read: it holds more than %2 XML "
                                         "elements"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "%1 text was cut: a name, section letter, header or footer keeps its first "
                      "%2 characters, any other text its first %3"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "%1 texts were cut: a name, section letter, header or footer keeps its "
                      "first %2 characters, any other text its first %3"),
    // Load warnings
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "The page size was brought into the range that can be drawn (%1 to %2 mm "
                      "a side)"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "%1 of %2 notes were left out: %3"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "%1 bend or whammy bar amount was brought within two octaves either way"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "%1 bend or whammy bar amounts were brought within two octaves either way"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "%1 tempo was brought into the range that can be played (%2 to %3 beats a "
                      "minute)"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "%1 tempos were brought into the range that can be played (%2 to %3 beats "
                      "a minute)"),
    // ... and the list of their causes
    QT_TRANSLATE_NOOP("LoadErrorReason", "%1, %2"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "%1 found no free voice (4 voices a staff, at most %2 beats a voice in a "
                      "bar)"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "%1 repeated a pitch of their chord"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "%1 found no free string within the frets"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "%1 had no readable pitch"),
};

// A known text: its literal pieces around its details, pieces.size() == details + 1.
struct Source
{
    const char* text;
    QStringList pieces;
    QList<int> numbers; // the %n of each detail, in order of appearance
};

const QRegularExpression& placeholder()
{
    static const QRegularExpression marker(QStringLiteral("%([1-9])"));
    return marker;
}

const std::vector<Source>& sources()
{
    static const std::vector<Source> list = [] {
        std::vector<Source> made;
        for (const char* reason : Reasons) {
            const QString text = QString::fromUtf8(reason);
            Source source{reason, {}, {}};
            qsizetype from = 0;
            for (auto it = placeholder().globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                source.pieces << text.mid(from, m.capturedStart() - from);
                source.numbers << m.captured(1).toInt();
                from = m.capturedEnd();
            }
            source.pieces << text.mid(from);
            made.push_back(source);
        }
        return made;
    }();
    return list;
}

// Enough for the longest line the readers write, whose causes are joined by commas that also
// stand inside one cause.
constexpr std::size_t MaxReadings = 64;
constexpr int MaxDepth = 12;
// The readers quote at most a line of a file's text: a reason longer than this is cut before it
// is looked up, and the texts looked up for one reason are counted, so that the time a reason
// takes grows no faster than its length, whatever it holds.
constexpr qsizetype MaxReasonLength = 2000;
constexpr int MaxLookups = 256;

// Every way `text` reads as `source`'s pieces with details of at least one character between
// them, shorter first details first. `at` is just past piece `detail`.
void readings(const QString& text, const Source& source, qsizetype at, int detail,
              QStringList& details, std::vector<QStringList>& out)
{
    const int last = int(source.pieces.size()) - 1;
    if (out.size() >= MaxReadings)
        return;
    if (detail == last) {
        if (at == text.size())
            out.push_back(details);
        return;
    }
    const QString& next = source.pieces[detail + 1];
    if (detail + 1 == last) {
        const qsizetype end = text.size() - next.size();
        if (end > at && text.endsWith(next)) {
            details << text.mid(at, end - at);
            out.push_back(details);
            details.removeLast();
        }
        return;
    }
    std::size_t tried = 0;
    for (qsizetype end = text.indexOf(next, at + 1); end >= 0 && tried++ < MaxReadings;
         end = text.indexOf(next, end + 1)) {
        details << text.mid(at, end - at);
        readings(text, source, end + next.size(), detail + 1, details, out);
        details.removeLast();
    }
}

// `translation` with each %n replaced by the detail that stood for it, in one pass, so that a
// detail holding "%2" stays as it is.
QString filled(const QString& translation, const Source& source, const QStringList& details)
{
    QString result;
    qsizetype from = 0;
    for (auto it = placeholder().globalMatch(translation); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += translation.mid(from, m.capturedStart() - from);
        const qsizetype index = source.numbers.indexOf(m.captured(1).toInt());
        result += index >= 0 ? details[index] : m.captured();
        from = m.capturedEnd();
    }
    return result + translation.mid(from);
}

struct Translated
{
    QString text;
    bool whole; // every word went through a known text
};

bool hasLetters(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// The parts of one reason translated so far, and how many texts were looked up for it.
struct Lookup
{
    QHash<QString, Translated> cache;
    int count = 0;
};

// The first reading of the first known text that fits, its details translated in turn; a reading
// whose every detail is a known text or a number wins over it, so that a list joined by commas
// splits between its items and not inside one. Each part is translated once (`lookup`); past
// MaxLookups texts are given back as they are.
Translated translated(const QString& text, int depth, Lookup& lookup)
{
    auto& cache = lookup.cache;
    if (const auto known = cache.constFind(text); known != cache.constEnd())
        return *known;
    if (depth > MaxDepth || ++lookup.count > MaxLookups)
        return {text, false};
    std::optional<Translated> first;
    for (const Source& source : sources()) {
        if (!text.startsWith(source.pieces.first()))
            continue;
        std::vector<QStringList> found;
        QStringList details;
        readings(text, source, source.pieces.first().size(), 0, details, found);
        for (const QStringList& reading : found) {
            QStringList parts;
            bool whole = true;
            for (const QString& detail : reading) {
                const Translated part = translated(detail, depth + 1, lookup);
                parts << part.text;
                whole = whole && (part.whole || !hasLetters(detail));
            }
            Translated result{
                filled(QCoreApplication::translate(Context, source.text), source, parts), whole};
            if (whole) {
                cache.insert(text, result);
                return result;
            }
            if (!first)
                first = std::move(result);
        }
    }
    const Translated result = first ? *first : Translated{text, false};
    cache.insert(text, result);
    return result;
}

} // namespace

QString translatedLoadErrorReason(const QString& reason)
{
    Lookup lookup;
    if (reason.size() <= MaxReasonLength)
        return translated(reason, 0, lookup).text;
    const qsizetype kept =
        reason.at(MaxReasonLength - 1).isHighSurrogate() ? MaxReasonLength - 1 : MaxReasonLength;
    return translated(reason.left(kept) + QStringLiteral("..."), 0, lookup).text;
}
