#include "renderer/bands/kvcrescendobandrenderer.h"

#include "renderer/bands/kvdynamicsbandrenderer.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/bandrecord.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/systemcontext.h"

#include <QColor>

#include <algorithm>
#include <cmath>

int KVCrescendoBandRenderer::hairpinTop()
{
    // Without a dynamic over or under any staff of the system there are no letters to line up
    // with: the hairpin stands at the top of its row.
    bool letters = false;
    for (int staff = 0; !letters && staff < int(system()->staves().size()); ++staff) {
        for (int group : {BandsAbove, BandsBelow}) {
            const auto& bands = system()->bandEntries(staff, group);
            letters = letters || bands.find(DynamicsBand) != bands.end();
        }
    }
    if (!letters)
        return 0;
    KVDynamicsBandRenderer dynamics(system());
    const int half = int(float(space()) * 1.6f * 0.5f);
    return std::max(0, int(std::lround(dynamics.letterMiddle())) - half);
}

int KVCrescendoBandRenderer::elementInkTop(int)
{
    return hairpinTop();
}

int KVCrescendoBandRenderer::elementInkBottom(int)
{
    return laneHeight() + 1;
}

bool KVCrescendoBandRenderer::dynamicAt(int staff, int group, int bar,
                                        const utils::rational& offset, double* left, double* right)
{
    const auto& bands = system()->bandEntries(staff, group);
    const auto found = bands.find(DynamicsBand);
    if (found == bands.end())
        return false;
    const std::set<utils::rational>* offsets = found->second.offsetsIn(bar);
    if (!offsets || !offsets->count(offset))
        return false;
    KVDynamicsBandRenderer dynamics(system());
    const auto [l, r] = dynamics.elementSpan(found->second.dataAt(bar, offset));
    *left = l;
    *right = r;
    return true;
}

void KVCrescendoBandRenderer::beginBand(KVPainter*)
{
    m_run.count = 0;
    m_type = 0;
}

void KVCrescendoBandRenderer::endBand(KVPainter* painter)
{
    drawRun(painter);
}

void KVCrescendoBandRenderer::renderBeatElement(BandElement e)
{
    if (m_run.takeConsecutive() && e.data == m_type && e.group == m_first.group) {
        m_run.x2 = e.x;
        m_run.y2 = e.y;
        m_last = e;
        return;
    }
    drawRun(e.painter);
    m_run.start(e.x, e.y);
    m_first = e;
    m_last = e;
    m_type = e.data;
}

void KVCrescendoBandRenderer::drawRun(KVPainter* painter)
{
    if (m_type == 0 || !painter)
        return;
    const int s = space();
    int x1 = m_run.x1 - 2 * s;
    int x2 = m_run.x2 + 2 * s;
    // Where a dynamic stands in the drawing, kept inside the system as the drawing keeps it.
    // Offsets' x are the system's own, the elements' the drawing's.
    const auto dynamicX = [this](const BandElement& from, int bar, const utils::rational& offset,
                                 double left, double right) {
        const int x = system()->offsetX(bar, offset);
        return from.x - system()->offsetX(from.bar, from.offset) +
               bandElementXInSystem(*system(), bar, x, {int(left), int(right)});
    };
    // Clear of a dynamic where the hairpin starts and of one at the beat after its end, half a
    // space apart. A hairpin keeps a length of two spaces: it reaches on past its last beat
    // when nothing stops it there, and runs as it would without dynamics when both do.
    double left = 0.0;
    double right = 0.0;
    if (dynamicAt(m_first.staff, m_first.group, m_first.bar, m_first.offset, &left, &right)) {
        const int at = dynamicX(m_first, m_first.bar, m_first.offset, left, right);
        x1 = std::max(x1, int(std::ceil(at + right + s / 2.0)));
    }
    bool endStopped = false;
    int bar = m_last.bar;
    utils::rational next = m_last.offset;
    if (system()->advanceDrawingOffset(bar, next) && bar <= system()->lastBar() &&
        dynamicAt(m_last.staff, m_last.group, bar, next, &left, &right)) {
        const int nextX = dynamicX(m_last, bar, next, left, right);
        x2 = std::min(x2, int(std::floor(nextX + left - s / 2.0)));
        endStopped = true;
    }
    if (x2 - x1 < 2 * s && !endStopped) {
        x2 = x1 + 2 * s;
    } else if (x2 - x1 < 2 * s) {
        x1 = m_run.x1 - 2 * s;
        x2 = m_run.x2 + 2 * s;
    }
    const int top = hairpinTop();
    const int y1 = m_run.y1 + top;
    const int y2 = m_run.y2 + top;
    const int half = int(float(s) * 1.6f * 0.5f);
    const int full = int(float(s) * 1.6f);
    const int mid = (x1 + x2) / 2;
    painter->setPen(QColor(110, 110, 110));
    painter->setRenderHint(QPainter::Antialiasing, true);
    switch (m_type) {
    case 1:
        painter->drawLine(x1, y1 + half, x2, y2);
        painter->drawLine(x1, y1 + half, x2, y2 + full);
        break;
    case 2:
        painter->drawLine(x1, y1, x2, y2 + half);
        painter->drawLine(x1, y1 + full, x2, y2 + half);
        break;
    case 3:
        painter->drawLine(x1, y1 + half, mid, y1);
        painter->drawLine(x1, y1 + half, mid, y1 + full);
        painter->drawLine(x2, y2 + half, mid, y1);
        painter->drawLine(x2, y2 + half, mid, y1 + full);
        break;
    default:
        break;
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    m_type = 0;
}
