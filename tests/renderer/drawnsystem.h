#pragma once

#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/recordingpaintdevice.h"
#include "renderer/shownsystem.h"

#include <QPainter>

#include <functional>
#include <memory>
#include <vector>

// A live system over a shown score, drawn onto a recording device at an origin, with lookups of
// what reached the painter in the system's own terms (bar left edges, staff top lines).
struct DrawnSystem : ShownSystem
{
    DrawnSystem(std::unique_ptr<kv::Score> built, const std::vector<int>& types,
                const std::function<void(KVRendererStylesheet&)>& style = {}, int first = 0,
                int last = -1)
        : ShownSystem(std::move(built), types, style)
    {
        if (last < 0)
            last = impl->barCount() - 1;
        system = ShownSystem::system(first, last, true);
        device.nameGlyphPixmaps(impl);
        device.nameGlyphPixmaps(impl, 1.5f);
    }
    ~DrawnSystem() { system.reset(); }

    // Draws the whole system with its top-left corner at (x, y); the log holds only this draw.
    void draw(int x = 60, int y = 40)
    {
        origin = QPoint(x, y);
        device.clear();
        QPainter qpainter(&device);
        KVPainter painter(&qpainter, 1.0f, 96, false, false);
        system->draw(&painter, 0, 0, device.width(), device.height(), x, y);
    }

    // Edges in the painter's coordinates of the last draw; staff is the renderer's staff index.
    int barLeft(int bar, int staff = 0) const
    {
        return origin.x() + system->barRect(bar, staff).left();
    }
    int barRight(int bar, int staff = 0) const
    {
        return barLeft(bar, staff) + system->barRect(bar, staff).width();
    }
    int lineTop(int bar, int staff = 0) const
    {
        return origin.y() + system->barRect(bar, staff).top() - system->staffLayout(staff).top;
    }
    int space() const { return impl->spaceSize(); }

    std::vector<RecordedCall> calls(RecordedCall::Kind kind) const { return device.calls(kind); }
    // The glyphs of an id in drawing order, with the point each was drawn at (the point given to
    // KVRendererImpl::drawGlyph), between x0 and x1 when given.
    std::vector<QPointF> glyphs(int id, float scale = 1.0f, double x0 = -1e9, double x1 = 1e9) const
    {
        const QPointF shift = glyphShift(id, scale);
        std::vector<QPointF> points;
        for (const RecordedCall& call : calls(RecordedCall::Pixmap)) {
            const QPointF p = call.rect.topLeft() - shift;
            if (call.glyph == id && p.x() >= x0 && p.x() < x1)
                points.push_back(p);
        }
        return points;
    }
    std::vector<QPointF> glyphsInBar(int id, int bar, int staff = 0, float scale = 1.0f) const
    {
        return glyphs(id, scale, barLeft(bar, staff), barRight(bar, staff));
    }
    // Where a pixmap of a glyph lands relative to the point it is drawn at.
    QPointF glyphShift(int id, float scale) const
    {
        RecordingPaintDevice probe;
        probe.nameGlyphPixmaps(impl, scale);
        {
            QPainter qpainter(&probe);
            KVPainter painter(&qpainter, 1.0f, 96, false, false);
            impl->drawGlyph(&painter, scale, 0.0, 0.0, id, false);
        }
        return probe.calls().empty() ? QPointF() : probe.calls().front().rect.topLeft();
    }
    // The ink of a glyph as a pixmap call drew it: the pixmap carries a margin around it, and the
    // glyph's box (the point given to KVRendererImpl::drawGlyph) stands off its ink.
    QRectF glyphInk(const RecordedCall& call) const
    {
        const QPointF corner = call.rect.topLeft() - glyphShift(call.glyph, 1.0f) -
                               impl->glyphBox(1.0f, unsigned(call.glyph)).topLeft();
        return QRectF(corner, impl->glyphInkRect(1.0f, unsigned(call.glyph)).size());
    }
    // Vertical lines at x (within half a pixel) in drawing order.
    std::vector<RecordedCall> verticalLinesAt(double x) const
    {
        std::vector<RecordedCall> found;
        for (const RecordedCall& call : calls(RecordedCall::Lines)) {
            const QPointF a = call.points.value(0);
            const QPointF b = call.points.value(1);
            if (qAbs(a.x() - b.x()) < 0.01 && qAbs(a.x() - x) <= 0.5 && qAbs(a.y() - b.y()) > 1)
                found.push_back(call);
        }
        return found;
    }
    std::vector<RecordedCall> texts(const QString& text) const
    {
        std::vector<RecordedCall> found;
        for (const RecordedCall& call : calls(RecordedCall::Text)) {
            if (call.text == text)
                found.push_back(call);
        }
        return found;
    }

    std::unique_ptr<KVScoreSystem> system;
    RecordingPaintDevice device{QSize(2400, 900)};
    QPoint origin;
};
