#include "renderer/bands/kvtextbandrenderer.h"

#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/bands/bandpens.h"
#include "renderer/bands/kvbandmap.h"
#include "renderer/bands/kvbandrenderers.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/kvrendererimpl.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <algorithm>
#include <tuple>

KVTextBandRenderer::KVTextBandRenderer(TextFontRole role, bool centred, bool bracketedPrefix,
                                       bool chordNames)
    : m_role(role), m_centred(centred), m_bracketedPrefix(bracketedPrefix), m_chordNames(chordNames)
{
}

int KVTextBandRenderer::largestText(bool height)
{
    const int kind = registeredKindOf(this);
    if (kind < 0)
        return 0;
    const KVScoreSystem* owner = system();
    int largest = 0;
    const auto measure = [&](int word) {
        const int role = BandTextWord::role(word);
        const QFont& font =
            renderer()->layoutFont(TextFontRole(role >= 0 ? role : int(m_role)), 1.0f);
        const QRect box =
            QFontMetrics(font).boundingRect(owner->bandText(BandTextWord::textIndex(word)));
        int size = height ? box.height() : box.width();
        if (BandTextWord::framed(word))
            size += 9;
        largest = std::max(largest, size);
    };
    for (const BandRecord* band : owner->bandMap().bandsOfKind(kind)) {
        if (band->data.empty())
            measure(0);
        for (const auto& [position, word] : band->data)
            measure(word);
    }
    return largest;
}

void KVTextBandRenderer::renderBeatElement(BandElement e)
{
    KVRendererImpl* r = renderer();
    const int s = space();
    const QString text = system()->bandText(BandTextWord::textIndex(e.data));
    e.painter->setPen(BandPens::black());
    if (m_chordNames) {
        const QFont font = r->font(Chord, 1.0f);
        const QFont small = r->font(Chord, 0.9f);
        const QRect rect = r->chordNameRect(font, small, text).toRect();
        r->drawChordName(e.painter, font, small,
                         QPointF(e.x - (rect.left() + rect.right()) / 2,
                                 e.y - int(double(s) * 0.5 + rect.bottom() - e.height + 1)),
                         text);
        return;
    }
    const int wordRole = BandTextWord::role(e.data);
    const TextFontRole role = wordRole >= 0 ? TextFontRole(wordRole) : m_role;
    r->applyFont(role, e.painter, 1.0f);
    const QRectF rect = r->textRect(role, 1.0f, text);
    const double m = m_centred ? rect.width() * 0.5 + rect.x() : double(s / 2);
    r->drawText(e.painter, QPointF(e.x - m, e.y - rect.y()), text);
    if (BandTextWord::framed(e.data))
        e.painter->drawRect(
            QRectF(e.x - m + rect.x() - 2, e.y - 2, rect.width() + 4, rect.height() + 2));
}

QPair<QString, QString> KVTextBandRenderer::splitPrefix(const QString& text)
{
    static const QRegularExpression bracketed(QStringLiteral("^\\[(.*)\\](.*)$"));
    if (text.size() > 2) {
        const QRegularExpressionMatch match = bracketed.match(text);
        if (match.hasMatch())
            return {match.captured(1), match.captured(2)};
    }
    return {QString(), text};
}

void KVTextBandRenderer::renderBarElement(KVPainter* painter, int x, int y, int, int, int, int,
                                          int data)
{
    KVRendererImpl* r = renderer();
    QString text = system()->bandText(BandTextWord::textIndex(data));
    QString prefix;
    if (m_bracketedPrefix)
        std::tie(prefix, text) = splitPrefix(text);
    const int wordRole = BandTextWord::role(data);
    const TextFontRole role = wordRole >= 0 ? TextFontRole(wordRole) : m_role;
    r->applyFont(role, painter, 1.0f);
    const QRectF rect = r->textRect(role, 1.0f, text.isEmpty() ? QStringLiteral(" ") : text);
    painter->setPen(BandPens::black());
    const int ty = y + int(-rect.y());
    int tx = x + int(system()->currentSignatureSpacing() - rect.x());
    if (!prefix.isEmpty()) {
        const QRectF pr = r->textRect(role, 1.0f, prefix).adjusted(-2, -2, 2, 0);
        painter->save();
        painter->setBrush(Qt::transparent);
        painter->drawRect(QRectF(tx + pr.x(), ty + pr.y(), pr.width(), pr.height()));
        painter->restore();
        r->drawText(painter, QPointF(tx, ty), prefix);
        tx += int(pr.width() + 4);
    }
    r->drawText(painter, QPointF(tx, ty), text);
}
