#include "document/loaderrorreason.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <vector>

namespace {

const char* const Context = "LoadErrorReason";

// The readers' texts, word for word; %1 and %2 stand for their details.
const char* const Reasons[] = {
    // MusicXML importer
    QT_TRANSLATE_NOOP("LoadErrorReason", "The file is not valid XML: %1 at byte %2"),
    QT_TRANSLATE_NOOP("LoadErrorReason",
                      "The file is not a MusicXML score (no score-partwise or score-timewise "
                      "element)"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The MusicXML file could not be read completely"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The MusicXML file holds no part"),
    QT_TRANSLATE_NOOP("LoadErrorReason", "The MusicXML file holds no measure"),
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
};

struct Pattern
{
    const char* source;
    QRegularExpression match;
};

// Each text as a pattern: its words exactly, each %n a detail of at least one character.
const std::vector<Pattern>& patterns()
{
    static const std::vector<Pattern> list = [] {
        static const QRegularExpression marker(QStringLiteral("%([12])"));
        std::vector<Pattern> made;
        for (const char* source : Reasons) {
            const QString text = QString::fromUtf8(source);
            QString expression = QStringLiteral("^");
            qsizetype from = 0;
            for (auto it = marker.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                expression += QRegularExpression::escape(text.mid(from, m.capturedStart() - from));
                expression += QStringLiteral("(?<d%1>.+?)").arg(m.captured(1));
                from = m.capturedEnd();
            }
            expression += QRegularExpression::escape(text.mid(from)) + QStringLiteral("$");
            made.push_back(
                {source,
                 QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption)});
        }
        return made;
    }();
    return list;
}

} // namespace

QString translatedLoadErrorReason(const QString& reason)
{
    for (const Pattern& pattern : patterns()) {
        const QRegularExpressionMatch m = pattern.match.match(reason);
        if (!m.hasMatch())
            continue;
        QString text = QCoreApplication::translate(Context, pattern.source);
        // The details are filled in one pass, so that a detail holding "%2" stays as it is.
        const QString first = m.captured(QStringLiteral("d1"));
        const QString second = m.captured(QStringLiteral("d2"));
        if (m.capturedStart(QStringLiteral("d2")) >= 0)
            return text.arg(translatedLoadErrorReason(first), translatedLoadErrorReason(second));
        if (m.capturedStart(QStringLiteral("d1")) >= 0)
            return text.arg(translatedLoadErrorReason(first));
        return text;
    }
    return reason;
}
