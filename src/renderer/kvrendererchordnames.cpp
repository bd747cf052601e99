#include "renderer/kvrendererimpl.h"

#include "renderer/kvrendererstylesheet.h"

namespace {

KVChordNameTypesetter typesetter(KVRendererImpl& renderer)
{
    const int style = renderer.stylesheet()
                          ? renderer.stylesheet()->intValue(QStringLiteral("Global/chordNameStyle"))
                          : 0;
    const bool jazz = renderer.font(Chord, 1.0f).family() == QLatin1String("Korvalin 6 Jazz");
    return KVChordNameTypesetter(renderer, renderer.zoom(), style, jazz);
}

} // namespace

QList<ChordNameRun> KVRendererImpl::layoutChordName(const QFont& chordFont, const QFont&,
                                                    const QString& name)
{
    return typesetter(*this).layout(chordFont, name);
}

QRectF KVRendererImpl::chordNameRect(const QFont& chordFont, const QFont&, const QString& name)
{
    return typesetter(*this).rect(chordFont, name);
}

void KVRendererImpl::drawChordName(KVPainter* painter, const QFont& chordFont, const QFont&,
                                   const QPointF& position, const QString& name)
{
    typesetter(*this).draw(painter, chordFont, position, name);
}
