#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// Drawing helpers shared by every area of the skin: canvases, panels, glows and the
// common glyphs. All coordinates are in pixels of the target picture.
class SkinShapes
{
public:
    // Interaction state of a button picture.
    enum class State
    {
        Normal,
        Over,
        Pressed
    };

    static QImage canvas(int width, int height);
    static void prepare(QPainter& painter);

    static QColor withAlpha(const QColor& colour, int alpha);
    static QColor mix(const QColor& a, const QColor& b, qreal t);

    // A rounded panel with a vertical gradient, a border and a one-pixel top light.
    static void panel(QPainter& painter, const QRectF& rect, qreal radius, const QColor& top,
                      const QColor& bottom, const QColor& border);
    // The raised square button used by stand-alone skin buttons, in the given state.
    static void buttonFace(QPainter& painter, const QRectF& rect, qreal radius, State state,
                           bool checked);
    // A light display pill with a small menu caret at its right end.
    static void lcdPill(QPainter& painter, const QRectF& rect, State state, bool caret);
    // Fills a path with a soft drop shadow below it.
    static void fillWithShadow(QPainter& painter, const QPainterPath& path, const QColor& colour);

    static QColor glyphColour(State state, bool checked);

    static QPainterPath triangle(const QRectF& box, bool pointingRight);
    static QPainterPath roundedBar(const QRectF& box);
    static QPainterPath loopArrows(const QRectF& box, qreal stroke);
    static QPainterPath eye(const QRectF& box);
    static QPainterPath speaker(const QRectF& box);
    static QPainterPath musicNote(const QRectF& box);
    static QPainterPath chevronDown(const QRectF& box, qreal stroke);
    static QPainterPath strokeOf(const QPainterPath& path, qreal width);

    // Text in the bundled Liberation fonts; fails loudly when they are missing.
    static QString sansFamily();
    static void drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                         qreal pixelSize, bool bold, const QColor& colour);
};
