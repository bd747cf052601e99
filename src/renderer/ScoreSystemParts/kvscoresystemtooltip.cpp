/*
 * Builds the HTML debug text for a point over a score system. A first pass finds the hit zone and
 * then the staff and bar under the point. The bar and staff indices found there select everything
 * that follows: the track's bar, cached sizes, bar layout, offsets and master bar. The staff
 * renderer for that track appends its own section last. The code only reads layout state, so the
 * text reflects whatever the last layout left in the members.
 */
#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/masterbar.h"
#include "kv/track.h"
#include "renderer/interfaces/systemhost.h"
#include "renderer/staves/kvstaffrenderer.h"

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// An unlisted type falls back to its number, so a value such as 42 shows as "42" rather than being
// hidden.
QString zoneTypeName(int type)
{
    switch (type) {
    case ClefZone:
        return QStringLiteral("Clef");
    case TempoZone:
        return QStringLiteral("Tempo");
    case VolumeZone:
        return QStringLiteral("Volume");
    case FermataZone:
        return QStringLiteral("Fermata");
    case BankChangeZone:
        return QStringLiteral("Bank change");
    default:
        return QString::number(type);
    }
}

} // namespace

// The point is in widget coordinates. Rectangles held relative to the system need m_position added
// before they are compared with it. If no bar is found, the placeholder is returned instead of the
// text gathered so far.
QString KVScoreSystem::debugHtml(const QPoint& point) const
{
    const QString none = QStringLiteral("<p><i>No information</i></p>");
    QString html;
    // The lookup takes system-relative coordinates, hence the subtraction. The zone rectangle is
    // printed as stored, unlike the bar rectangle further down, which is translated to widget
    // coordinates.
    if (const HitZone* zone = hitZoneAt(point - m_position)) {
        html += QStringLiteral("Rectangle (%1, %2)-(%3 x %4), staffIndex %5, type %6<br/>")
                    .arg(zone->rect.left())
                    .arg(zone->rect.top())
                    .arg(zone->rect.width())
                    .arg(zone->rect.height())
                    .arg(zone->staffIndex)
                    .arg(zoneTypeName(zone->type));
    }

    // The staff (with its bands) and the bar under the point.
    int foundBar = -1;
    int foundStaff = -1;
    // The inner break leaves only the bar loop, so the foundBar test is what stops the staff loop.
    // Where areas overlap, the lowest-numbered matching staff wins.
    for (int staff = m_firstStaff; staff <= m_lastStaff && foundBar < 0; ++staff) {
        // A slot without a layout entry ends the whole search, before staffLayout() is called for
        // it.
        if (size_t(staffSlot(staff)) >= m_staffLayouts.size())
            break;
        const StaffLayout& layout = staffLayout(staff);
        // Grows the staff vertically by its bands: with a top of 100 and bandsAbove of 10, the
        // area starts at 90. The width is unchanged.
        const QRect area = staffRect(staff)
                               .adjusted(0, -layout.bandsAbove, 0, layout.bandsBelow)
                               .translated(m_position);
        if (!area.contains(point))
            continue;
        for (int bar = m_firstBar; bar <= m_lastBar; ++bar) {
            if (barRect(bar, staff).translated(m_position).contains(point)) {
                foundBar = bar;
                foundStaff = staff;
                break;
            }
        }
    }
    if (foundBar < 0)
        return none;

    const StaffViewEntry& entry = m_staves[staffSlot(foundStaff)];
    const kv::Track* t = track(entry.trackIndex);
    // A missing track also gives a null bar, so the check below covers both, and t can be
    // dereferenced later without another test.
    const kv::Bar* bar = t ? t->bar(foundBar, entry.staffIndex) : nullptr;
    if (!bar)
        return none;
    html += QStringLiteral("<b>Empty or full of rest</b>=%1<br/>")
                .arg(yesNo(bar->isEmptyOrFullOfRests()));
    // Without a host, both multirest lines read "no".
    html += QStringLiteral("<b>Multirest Begin Candidate</b>=%1<br/>")
                .arg(yesNo(m_host && m_host->isMultiRestBeginCandidate(foundBar)));
    html += QStringLiteral("<b>Multirest Candidate</b>=%1<br/>")
                .arg(yesNo(m_host && m_host->isMultiRestCandidate(foundBar)));
    html += QStringLiteral("<hr/>");
    html += QStringLiteral("<b>Natural system size</b>=%1, %2<br/>")
                .arg(m_naturalWidth)
                .arg(m_naturalHeight);
    html += QStringLiteral("<b>Requested system size</b>=%1, %2<br/>")
                .arg(m_requestedWidth)
                .arg(m_requestedHeight);
    const QSize current = size();
    html += QStringLiteral("<b>Current system size</b>=%1,  %2<br/>")
                .arg(current.width())
                .arg(current.height());
    html += QStringLiteral("<b>Soft X resize mode</b>=%1<br/>").arg(yesNo(m_softHorizontal));
    const BarLayout& layout = barLayout(foundBar);
    html += QStringLiteral("<b>Bar hPos</b>=%1<br/>").arg(layout.x);
    html += QStringLiteral("<b>Bar hSize</b>=%1<br/>").arg(layout.naturalWidth);
    html += QStringLiteral("<b>Bar forced width</b>=%1<br/>").arg(layout.forcedWidth);
    html += QStringLiteral("<b>Bar signature spacing</b>=%1<br/>").arg(layout.signatureSpacing);
    // Same rectangle as in the search above, so it contains the point.
    const QRect r = barRect(foundBar, foundStaff).translated(m_position);
    html += QStringLiteral(
                "<b>Bar rect</b>= (x %1, y %2) x (w %3, h %4) <i>(widget coordinates)</i><br/>")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height());
    if (bar->hasAttribute(kv::attr::BarWidthRatio))
        html += QStringLiteral("<b>Bar ratio</b>= %1<br/>")
                    .arg(bar->attribute(kv::attr::BarWidthRatio).getDouble(), 0, 'g', -1);
    html += QStringLiteral("<hr/><b>Offsets</b>:<br/>");
    // When the bar has no offset set, the heading stays with nothing under it. Otherwise each
    // offset gets a line such as 3/4.
    if (size_t(barSlot(foundBar)) < m_offsetSets.size()) {
        for (const utils::rational& offset : m_offsetSets[size_t(barSlot(foundBar))])
            html += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;%1/%2<br/>")
                        .arg(offset.numerator())
                        .arg(offset.denominator());
    }
    html += QStringLiteral("<b>Directed</b>: %1<br/>").arg(yesNo(isSingleStaffSourceBar(foundBar)));
    const kv::MasterBar* master = bar->masterBar();
    if (master && master->hasAttribute(kv::attr::MasterBarWidthRatio))
        html += QStringLiteral("<b>Master bar ratio</b>= %1<br/>")
                    .arg(master->attribute(kv::attr::MasterBarWidthRatio).getDouble(), 0, 'g', -1);
    html += QStringLiteral("<hr/>");
    // Passes the original widget point, not a system-relative one. With no renderer for this track
    // type and view, the text ends at the rule above.
    if (KVStaffRenderer* staffRenderer = staffRendererFor(t->type(), entry.trackViewType))
        html += staffRenderer->debugHtml(point, foundBar, foundStaff);
    return html;
}
