/*
 * Turns the stored bands of one staff into calls on the band renderers. The constructor looks up
 * the band maps above and below the staff and keeps references to them, so they must stay in place
 * while the drawing lives. Calls that mark progress go to every renderer, elements only to the
 * renderer registered for the band's kind.
 */
#include "renderer/bands/kvbanddrawing.h"

#include "renderer/bands/kvbandrenderer.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/systemcontext.h"

KVBandDrawing::KVBandDrawing(SystemContext* system, KVPainter* painter, int staff,
                             const std::map<int, KVBandRenderer*>& renderers)
    : m_system(system), m_painter(painter), m_staff(staff), m_renderers(renderers),
      m_above(system->bandEntries(staff, BandsAbove)),
      m_below(system->bandEntries(staff, BandsBelow))
{
}

template <typename Call>
void KVBandDrawing::forEachRenderer(Call call)
{
    // A kind may be registered with a null renderer, which is passed over here and in rendererOf.
    for (const auto& [kind, renderer] : m_renderers) {
        if (!renderer)
            continue;
        call(renderer);
    }
}

KVBandRenderer* KVBandDrawing::rendererOf(int kind) const
{
    auto it = m_renderers.find(kind);
    if (it == m_renderers.end() || !it->second)
        return nullptr;
    return it->second;
}

void KVBandDrawing::beginStaff()
{
    forEachRenderer([this](KVBandRenderer* r) { r->beginBand(m_painter); });
}

void KVBandDrawing::beginBar()
{
    if (hasBands())
        forEachRenderer([this](KVBandRenderer* r) { r->beginBar(m_painter); });
}

void KVBandDrawing::drawBarElements(int bar, int barLeft, int width, const Lanes& lanes)
{
    for (const auto* group : {&m_above, &m_below}) {
        const int top = group == &m_above ? lanes.aboveTop : lanes.belowTop;
        for (const auto& [kind, band] : *group) {
            if (!band.barLevel || !band.offsetsIn(bar))
                continue;
            if (KVBandRenderer* r = rendererOf(kind)) {
                // The data of a bar-level element is stored under offset zero of its bar, hence
                // the default rational. band.y counts from the top of the group.
                r->renderBarElement(m_painter, barLeft, top + band.y, width, band.height, bar,
                                    m_staff, band.dataAt(bar, utils::rational()));
            }
        }
    }
}

void KVBandDrawing::drawBeatElements(int bar, const utils::rational& offset, int x,
                                     int spacingWidth, int spacingLeft, const Lanes& lanes)
{
    // This comes before any element of the offset and also reaches renderers without an element
    // here, so they learn of the offsets in between.
    forEachRenderer([this](KVBandRenderer* r) { r->nextElement(m_painter); });
    for (const auto* group : {&m_above, &m_below}) {
        const int top = group == &m_above ? lanes.aboveTop : lanes.belowTop;
        for (const auto& [kind, band] : *group) {
            const std::set<utils::rational>* offsets = band.offsetsIn(bar);
            // The offset must equal a stored one exactly; nothing is searched nearby.
            if (band.barLevel || !offsets || !offsets->count(offset))
                continue;
            if (KVBandRenderer* r = rendererOf(kind)) {
                BandElement element;
                element.painter = m_painter;
                element.data = band.dataAt(bar, offset);
                // The element's span is needed to keep its ink inside the system. The band's own
                // shift is added afterwards and is therefore not part of that adjustment.
                element.x = bandElementXInSystem(*m_system, bar, x, r->elementSpan(element.data)) +
                            band.xShiftAt(bar, offset);
                element.y = top + band.yAt(bar, offset);
                element.width = spacingWidth;
                element.height = band.height;
                element.left = spacingLeft;
                element.bar = bar;
                element.staff = m_staff;
                element.group = group == &m_above ? BandsAbove : BandsBelow;
                element.offset = offset;
                r->renderBeatElement(element);
            }
        }
    }
}

// Runs even when the staff has no bands, as beginStaff does; only beginBar depends on hasBands.
void KVBandDrawing::endStaff()
{
    forEachRenderer([this](KVBandRenderer* r) { r->endBand(m_painter); });
}
