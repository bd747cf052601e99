#include "document/document.h"

#include <QFileInfo>

Document::Document() = default;

Document::~Document() = default;

QString Document::fullFileName() const
{
    if (m_absolutePath.isEmpty() || m_fileName.isEmpty())
        return {};
    if (m_absolutePath.endsWith(QLatin1Char('/')))
        return m_absolutePath + m_fileName;
    return m_absolutePath + QLatin1Char('/') + m_fileName;
}

void Document::enterPlaybackMode()
{
    if (!m_stopped)
        return;
    m_stopped = false;
    emit playChanged(true);
}

void Document::leavePlaybackMode()
{
    if (m_stopped)
        return;
    m_stopped = true;
    emit playChanged(false);
}

void Document::addView(DocumentView* view)
{
    if (view && !m_views.contains(view))
        m_views.append(view);
}

void Document::removeView(DocumentView* view)
{
    m_views.removeAll(view);
}

bool Document::save()
{
    return false;
}

void Document::setModified(bool modified)
{
    m_modified = modified;
    emit documentModified(modified);
}

void Document::setFullFileName(const QString& path)
{
    const QFileInfo info(path);
    m_fileName = info.fileName();
    m_absolutePath = info.isAbsolute() ? info.absolutePath() : QString();
    emit fileNameChanged(m_fileName);
}
