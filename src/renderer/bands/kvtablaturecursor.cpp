/*
 * Returns a fixed HTML heading as the debug text of this staff, whatever the arguments.
 */
#include "renderer/bands/kvstringedtablaturerenderer.h"

void KVStringedTablatureRenderer::drawCursor(KVPainter*, const kv::ScoreCursor*, int,
                                             const utils::rational&, const kv::Bar*, int, int)
{
}

QString KVStringedTablatureRenderer::debugHtml(const QPoint&, int, int)
{
    return QStringLiteral("<p><b>Tablature/Slash</b><br/></p>");
}
