/*
 * Derives the two names a user sees for a document: the label of its tab and the path offered when
 * saving. Both functions only read the document and keep no state beyond their compiled patterns.
 * An empty label is a valid result, and the caller supplies the replacement text.
 */
#include "document/documentnaming.h"

#include "document/document.h"

#include "kv/score.h"
#include "kv/scoreproperty.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
// Clamped at zero because QString::left() returns the whole string for a negative length; cutting
// 4 from "abc" must give an empty string.
QString withoutLast(const QString& text, qsizetype count)
{
    return text.left(qMax<qsizetype>(0, text.size() - count));
}
} // namespace

QString documentDisplayName(const Document& document)
{
    // Once saved, the file name wins and the origin no longer matters.
    if (document.isSaved())
        return document.fileName();
    const int state = document.state();
    const bool loading = state == Document::New || state == Document::Loading;
    switch (document.origin()) {
    case Document::FromTemplate:
        return QFileInfo(document.originalPath()).completeBaseName();
    case Document::TemplateOriginal: {
        QString name = QFileInfo(document.originalPath()).fileName();
        // Anchored at the end and blind to case: "Rock.KVT" becomes "Rock", while "a.kvt.bak"
        // stays whole.
        static const QRegularExpression templateSuffix(QStringLiteral("\\.kvt$"),
                                                       QRegularExpression::CaseInsensitiveOption);
        return name.remove(templateSuffix);
    }
    case Document::OriginalFileName:
        if (loading)
            return QFileInfo(document.originalPath()).fileName();
        return state == Document::Loaded ? document.fileName() : QString();
    case Document::PrefixedFileName:
        // While loading, seven leading characters and a four-character ending are cut, so
        // "1234567song.kvx" shows "song". Once loaded, only the ending is cut.
        if (loading)
            return withoutLast(document.fileName().mid(7), 4);
        return state == Document::Loaded ? withoutLast(document.fileName(), 4) : QString();
    case Document::LibraryScore: // the original path holds the score's title
        return document.originalPath();
    default:
        return document.fileName();
    }
}

QString defaultSaveFileName(const Document& document, const QString& extension,
                            const QString& directory)
{
    QString name = document.fileName();
    QString title;
    if (const kv::Score* score = document.score())
        title = QString::fromStdString(score->property(kv::ScoreProperty::Title));
    // The title replaces the file name in two cases only; an unsaved template document without a
    // title still goes to the extension branch.
    if (name.isEmpty() ||
        (document.origin() == Document::FromTemplate && !document.isSaved() && !title.isEmpty())) {
        static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
        title.remove(forbidden);
        name = title.isEmpty() ? QStringLiteral("untitled") : title;
    } else {
        static const QRegularExpression knownExtension(
            QStringLiteral("\\.(kvo|kv3|kv4|kv5|kvif|kvt|kvx|tef|ptb|xml|mid|txt)$"),
            QRegularExpression::CaseInsensitiveOption);
        // Only one known ending goes: "song.mid.txt" becomes "song.mid", and "song.v2" is kept.
        name.remove(knownExtension);
    }
    QString folder = directory;
    if (!QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The three-argument arg() substitutes in one pass, so a "%1" inside the name is not expanded
    // again.
    return QStringLiteral("%1/%2.%3").arg(folder, name, extension);
}
