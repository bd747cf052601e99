/*
 * Writes the score to the document's current path, choosing the format by extension. A kvx or kvt
 * file becomes a container that also carries the stylesheet and configurations of each view, while
 * other extensions get the score's own serialization. Engine settings are copied into the score
 * before either branch runs. A failure throws, so the saved signal is sent only after success.
 */
#include "document/document.h"

#include "document/documentview.h"
#include "document/enginesettingscopy.h"
#include "document/nativecontainerwriter.h"
#include "filesystem/filehandle.h"
#include "filesystem/memorystream.h"
#include "kv/coreexception.h"
#include "kv/score.h"
#include "kv/scoreserializer.h"

#include <QFileInfo>
#include <QSaveFile>

#include <vector>

void Document::_saveScore()
{
    const QString path = fullFileName();
    m_originalPath = path;
    if (m_fileName.size() < 4)
        KV_THROW(QStringLiteral("Can't open file %1").arg(m_fileName).toStdString());
    if (!m_score)
        KV_THROW(QStringLiteral("Can't open bundle %1 to save the score").arg(path).toStdString());

    const QString extension = QFileInfo(m_fileName).suffix().toLower();
    copyEngineSettingsToScore();
    if (extension == QLatin1String("kvx") || extension == QLatin1String("kvt")) {
        // Each view's entries are gathered first: the writer only reads them.
        std::vector<PartConfiguration> parts;
        std::vector<LayoutConfiguration> layouts;
        // Reserving is required, not just faster: content.views stores pointers to parts.back()
        // and layouts.back(), and a reallocation during the loop would leave the earlier pointers
        // dangling.
        parts.reserve(size_t(m_views.size()));
        layouts.reserve(size_t(m_views.size()));
        NativeContainerWriter::Content content;
        content.writeScore = [this](filesystem::FileHandle& handle) {
            const QByteArray xml = kv::ScoreSerializer::write(*m_score);
            // A short write counts as failure.
            return handle.write(xml) == xml.size();
        };
        content.preferredTrackCount = m_preferredTrackCount;
        for (const DocumentView* view : std::as_const(m_views)) {
            parts.push_back(view->partConfiguration());
            layouts.push_back(view->layoutConfiguration());
            content.views.push_back({&view->stylesheet(), &parts.back(), &layouts.back()});
        }
        QString error;
        if (!NativeContainerWriter::save(path, content, &error))
            KV_THROW(error.toStdString());
    } else {
        // The score is serialized in memory first, so an exception there leaves the file on disk
        // untouched. QSaveFile then replaces the target only in commit().
        filesystem::MemoryStream stream;
        m_score->save(stream);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(stream.data()) != stream.data().size() ||
            !file.commit())
            KV_THROW(
                QStringLiteral("Can't open bundle %1 to save the score").arg(path).toStdString());
    }

    emit documentSaved(path);
}

void Document::copyEngineSettingsToScore()
{
    // Without a conductor the score keeps the settings it already holds.
    if (m_conductor && m_score)
        EngineSettingsCopy::copy(*m_conductor, *m_score);
}
