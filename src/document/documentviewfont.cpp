// The music font of a view.
#include "document/documentview.h"

#include "renderer/interfaces/kvrendererstylesheet.h"

namespace {
QString g_musicFontPath;
}

QString DocumentView::musicFontPath()
{
    return g_musicFontPath;
}

void DocumentView::setMusicFontPath(const QString& path)
{
    g_musicFontPath = path;
}

void DocumentView::reloadSVGFont()
{
    const QString path = g_musicFontPath;
    if (path.isEmpty())
        return;
    // A changed key reloads the font through the renderer's style handling.
    if (m_stylesheet->svgFont() != path)
        m_stylesheet->setStringValue(QStringLiteral("Global/SVGFont"), path);
    else
        m_renderer->reloadSVGFont(path);
}
