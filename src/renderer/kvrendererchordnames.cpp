/*
 * Turns chord name requests into calls on a typesetter built afresh for each one from the current
 * style and font, so no typesetting state is kept between calls.
 */
#include "renderer/kvrendererimpl.h"

#include "renderer/interfaces/kvrendererstylesheet.h"

namespace {

KVChordNameTypesetter typesetter(KVRendererImpl& renderer, float zoom)
{
    // Without a stylesheet the style falls back to 0.
    const int style = renderer.stylesheet()
                          ? renderer.stylesheet()->intValue(QStringLiteral("Global/chordNameStyle"))
                          : 0;
    // Jazz follows the renderer's own chord font, not the font a caller passes in.
    const bool jazz = renderer.font(Chord, 1.0f).family() == QLatin1String("Korvalin 6 Jazz");
    return KVChordNameTypesetter(renderer, zoom, style, jazz);
}

} // namespace

QList<ChordNameRun> KVRendererImpl::layoutChordName(const QFont& chordFont, const QFont&,
                                                    const QString& name)
{
    return typesetter(*this, zoom()).layout(chordFont, name);
}

QRectF KVRendererImpl::chordNameLayoutRect(const QString& name)
{
    // Fixed at zoom 1, so the view's zoom does not enter this rectangle.
    return typesetter(*this, 1.0f).rect(layoutFont(Chord, 1.0f), name);
}

QRectF KVRendererImpl::chordNameRect(const QFont& chordFont, const QFont&, const QString& name)
{
    return typesetter(*this, zoom()).rect(chordFont, name);
}

void KVRendererImpl::drawChordName(KVPainter* painter, const QFont& chordFont, const QFont&,
                                   const QPointF& position, const QString& name)
{
    typesetter(*this, zoom()).draw(painter, chordFont, position, name);
}
