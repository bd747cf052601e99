#include "artworkimages.h"

#include "imagesink.h"
#include "skinpalette.h"
#include "skinshapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>
#include <functional>

namespace {

QImage paint(int w, int h, const std::function<void(QPainter&)>& body)
{
    QImage image = SkinShapes::canvas(w, h);
    QPainter p(&image);
    SkinShapes::prepare(p);
    body(p);
    return image;
}

// The program's mark: a rounded square with a plectrum holding a pair of notes.
void logo(QPainter& p, const QRectF& r)
{
    using namespace skinpalette;
    const qreal s = r.width();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(SkinShapes::withAlpha(Qt::black, 90));
    p.drawRoundedRect(r.translated(0, s * 0.02), s * 0.22, s * 0.22);
    QLinearGradient bg(r.topLeft(), r.bottomRight());
    bg.setColorAt(0, SkinShapes::mix(accent, accentLight, 0.3));
    bg.setColorAt(1, accentDark);
    p.setBrush(bg);
    p.drawRoundedRect(r, s * 0.22, s * 0.22);
    // Plectrum.
    QPainterPath pick;
    const QPointF c = r.center();
    pick.moveTo(c.x(), r.top() + s * 0.86);
    pick.cubicTo(c.x() - s * 0.1, r.top() + s * 0.78, r.left() + s * 0.12, r.top() + s * 0.5,
                 r.left() + s * 0.16, r.top() + s * 0.28);
    pick.cubicTo(r.left() + s * 0.2, r.top() + s * 0.14, r.right() - s * 0.2, r.top() + s * 0.14,
                 r.right() - s * 0.16, r.top() + s * 0.28);
    pick.cubicTo(r.right() - s * 0.12, r.top() + s * 0.5, c.x() + s * 0.1, r.top() + s * 0.78,
                 c.x(), r.top() + s * 0.86);
    p.setBrush(SkinShapes::withAlpha(deep, 230));
    p.drawPath(pick);
    p.setBrush(Qt::white);
    p.drawPath(
        SkinShapes::musicNote(QRectF(c.x() - s * 0.19, r.top() + s * 0.27, s * 0.38, s * 0.4)));
    // Gloss.
    QLinearGradient gloss(r.topLeft(), QPointF(r.left(), r.top() + s * 0.5));
    gloss.setColorAt(0, SkinShapes::withAlpha(Qt::white, 70));
    gloss.setColorAt(1, SkinShapes::withAlpha(Qt::white, 0));
    p.setBrush(gloss);
    p.drawRoundedRect(r.adjusted(s * 0.03, s * 0.03, -s * 0.03, -s * 0.5), s * 0.19, s * 0.19);
    p.restore();
}

// Soft flowing strings across a dark backdrop.
void backdrop(QPainter& p, const QRectF& r, int seed)
{
    using namespace skinpalette;
    QLinearGradient bg(r.topLeft(), r.bottomRight());
    bg.setColorAt(0, SkinShapes::mix(base, accentDark, 0.25));
    bg.setColorAt(0.55, base);
    bg.setColorAt(1, deep);
    p.fillRect(r, bg);
    QRadialGradient glow(QPointF(r.left() + r.width() * 0.78, r.top() + r.height() * 0.3),
                         r.width() * 0.5);
    glow.setColorAt(0, SkinShapes::withAlpha(accent, 60));
    glow.setColorAt(1, SkinShapes::withAlpha(accent, 0));
    p.fillRect(r, glow);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i) {
        QPainterPath wave;
        const qreal y0 = r.top() + r.height() * (0.58 + i * 0.045);
        wave.moveTo(r.left(), y0);
        const qreal amp = r.height() * (0.08 + 0.015 * ((i + seed) % 3));
        wave.cubicTo(r.left() + r.width() * 0.3, y0 - amp, r.left() + r.width() * 0.6, y0 + amp,
                     r.right(), y0 - amp * 0.6);
        p.setPen(QPen(SkinShapes::withAlpha(i % 2 ? accentLight : glyph, 34 - i * 3),
                      1.0 + 0.35 * (5 - i)));
        p.drawPath(wave);
    }
}

QImage splash()
{
    using namespace skinpalette;
    const int w = 600;
    const int h = 360;
    return paint(w, h, [&](QPainter& p) {
        const QRectF card(10, 8, w - 20, h - 20);
        // Drop shadow outside the rounded card (the picture keeps its alpha).
        for (int i = 8; i > 0; --i) {
            p.setBrush(SkinShapes::withAlpha(Qt::black, 10));
            p.drawRoundedRect(card.adjusted(-i + 2, -i + 4, i - 2, i + 2), 16 + i, 16 + i);
        }
        QPainterPath clip;
        clip.addRoundedRect(card, 16, 16);
        p.save();
        p.setClipPath(clip);
        backdrop(p, card, 0);
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(SkinShapes::withAlpha(Qt::white, 40), 1));
        p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        logo(p, QRectF(52, 78, 120, 120));
        SkinShapes::drawText(p, QRectF(196, 84, 380, 60), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Plenora"), 54, true, glyphBright);
        SkinShapes::drawText(p, QRectF(200, 140, 380, 40), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("P L A Y E R"), 22, false, accentLight);
        SkinShapes::drawText(p, QRectF(52, 250, 500, 24), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Read, hear and play along with your scores"), 15,
                             false, glyph);
        SkinShapes::drawText(p, QRectF(52, 300, 500, 20), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Velmora Music"), 12, true, glyphDim);
    });
}

QImage aboutBackground()
{
    using namespace skinpalette;
    const int w = 821;
    const int h = 540;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    SkinShapes::prepare(p);
    backdrop(p, QRectF(0, 0, w, h), 1);
    // Header: logo and name; the version label sits at (20, 86)-(309, 125). The maker's line
    // below the name is a label of the dialog, so that it is translated.
    logo(p, QRectF(22, 14, 62, 62));
    SkinShapes::drawText(p, QRectF(98, 14, 400, 42), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Plenora Player"), 34, true, glyphBright);
    // Close box area at the top right (the dialog puts its button on (799, 5)-(814, 20)).
    p.setPen(QPen(SkinShapes::withAlpha(Qt::white, 60), 1));
    p.setBrush(SkinShapes::withAlpha(Qt::black, 60));
    p.drawRoundedRect(QRectF(797.5, 3.5, 19, 19), 4, 4);
    p.setPen(QPen(glyph, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(803, 9), QPointF(811, 17));
    p.drawLine(QPointF(811, 9), QPointF(803, 17));
    // Panels behind the credits (left) and the partners (right).
    p.setPen(QPen(SkinShapes::withAlpha(Qt::white, 28), 1));
    p.setBrush(SkinShapes::withAlpha(Qt::black, 70));
    p.drawRoundedRect(QRectF(14.5, 140.5, 440, 340), 10, 10);
    p.drawRoundedRect(QRectF(468.5, 140.5, 338, 390), 10, 10);
    p.drawRoundedRect(QRectF(14.5, 490.5, 440, 40), 10, 10);
    p.setPen(QPen(SkinShapes::withAlpha(accent, 120), 1));
    p.drawLine(QPointF(30, 132.5), QPointF(790, 132.5));
    p.end();
    return image;
}

QImage crashLogo()
{
    using namespace skinpalette;
    return paint(85, 95, [](QPainter& p) {
        // A cracked plectrum: something went wrong.
        QPainterPath pick;
        pick.moveTo(42.5, 90);
        pick.cubicTo(34, 80, 6, 46, 9, 22);
        pick.cubicTo(12, 4, 73, 4, 76, 22);
        pick.cubicTo(79, 46, 51, 80, 42.5, 90);
        QLinearGradient g(0, 0, 0, 95);
        g.setColorAt(0, SkinShapes::mix(danger, Qt::white, 0.25));
        g.setColorAt(1, SkinShapes::mix(danger, Qt::black, 0.25));
        p.setBrush(SkinShapes::withAlpha(Qt::black, 90));
        p.drawPath(pick.translated(0, 2));
        p.setBrush(g);
        p.setPen(QPen(outline, 1.5));
        p.drawPath(pick);
        QPainterPath crack;
        crack.moveTo(30, 12);
        crack.lineTo(40, 30);
        crack.lineTo(33, 42);
        crack.lineTo(46, 58);
        crack.lineTo(41, 70);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(deep, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(crack);
        p.setPen(QPen(SkinShapes::withAlpha(Qt::white, 120), 1));
        p.drawPath(crack.translated(1.5, 0));
    });
}

QImage informationIcon()
{
    using namespace skinpalette;
    return paint(96, 96, [](QPainter& p) {
        const QPointF c(48, 48);
        p.setBrush(SkinShapes::withAlpha(Qt::black, 80));
        p.drawEllipse(c + QPointF(0, 2), 42, 42);
        QRadialGradient g(QPointF(40, 30), 60);
        g.setColorAt(0, accentLight);
        g.setColorAt(1, accentDark);
        p.setBrush(g);
        p.setPen(QPen(outline, 1.5));
        p.drawEllipse(c, 42, 42);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(48, 27), 6.5, 6.5);
        p.drawRoundedRect(QRectF(42, 39, 12, 36), 4, 4);
        p.drawRoundedRect(QRectF(36, 70, 24, 6), 2, 2);
        p.drawRoundedRect(QRectF(36, 39, 12, 6), 2, 2);
    });
}

} // namespace

void ArtworkImages::render(ImageSink& sink)
{
    sink.add(QStringLiteral("soft/App.png"),
             paint(256, 256, [](QPainter& p) { logo(p, QRectF(8, 6, 240, 240)); }));
    sink.add(QStringLiteral("images/images/splash_PLN_win.png"), splash());
    sink.add(QStringLiteral("images/images/aboutPLN.png"), aboutBackground());
    sink.add(QStringLiteral("icons/application/crash.png"), crashLogo());
    sink.add(QStringLiteral("icons/categories/96x96/Information.png"), informationIcon());
}
