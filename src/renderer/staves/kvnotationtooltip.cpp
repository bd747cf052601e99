/*
 * Builds the HTML debug text for one bar of a standard notation staff, chosen by a point, a bar
 * index and a staff index. The system context leads from the staff to its model bar, and the beat
 * offset drawn closest to the point picks which layouts are dumped. Each voice with a layout there
 * gets a section on geometry, flags and notes, and the automations of the bar close the text. When
 * a lookup fails, the text gathered so far is returned.
 */
#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/automation.h"
#include "kv/bar.h"
#include "kv/mastertrack.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemcontext.h"

#include <QLocale>

#include <cstdlib>
#include <limits>

namespace {

// An unset flag still yields a dash, so every flag keeps its place in the row: only start and
// grouped set reads "first - grouped - -".
QString flagWord(bool on, const char* word)
{
    return on ? QLatin1String(word) : QStringLiteral("-");
}

QString trueFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString real(double value)
{
    // The shortest form that still converts back to the same double, so 0.1 prints as 0.1 without
    // a tail of rounding digits.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Appends one row per entry of notes to html. The line number is the key shared by all three maps,
// so it also finds the head rectangle and any glyph entry.
void describeNotes(QString& html, const char* side, const LineMap<kv::Note*>& notes,
                   const LineMap<QRectF>& heads, const LineMap<int>& glyphs)
{
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        const QRectF head = heads.value(it.key());
        // Each arg() chain binds to its own literal before + joins the pieces, which is why the
        // second literal can start again at %1. A null note prints address 0x0 and pitch 0; the
        // address tells it from a real note of pitch 0.
        html += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b>") + QLatin1String(side) +
                QStringLiteral(" line %1</b>: note 0x%2, pitch %3")
                    .arg(it.key())
                    .arg(quintptr(it.value()), 0, 16)
                    .arg(it.value() ? it.value()->pitch() : 0) +
                QStringLiteral(" (%1, %2) x (%3, %4)")
                    .arg(real(head.x()), real(head.y()), real(head.width()), real(head.height()));
        if (glyphs.contains(it.key()))
            html += QStringLiteral(" FontOverwrite");
        html += QStringLiteral("<br/>");
    }
}

} // namespace

QString KVStandardNotationRenderer::debugHtml(const QPoint& position, int bar, int staff)
{
    QString html = QStringLiteral("<b>Standard notation</b><br/>");
    html += QStringLiteral("<b>Bar</b>: %1<br/><b>StaffIndex</b>: %2<br/>").arg(bar).arg(staff);
    SystemContext* sys = system();
    // Turns the staff index into a position within this system: staff 3 with first staff 2 gives
    // slot 1. The next test checks sys first, so a null system is never dereferenced.
    const int slot = sys ? staff - sys->firstStaff() : -1;
    if (!sys || slot < 0 || slot >= sys->staves().size())
        return html;
    const StaffViewEntry& entry = sys->staves()[slot];
    // Each step passes a null on to the next, so the single modelBar test covers a break anywhere
    // in the chain.
    const kv::ScoreView* view = sys->scoreView();
    const kv::Score* score = view ? view->parentScore() : nullptr;
    const kv::Track* track = score ? score->track(entry.trackIndex) : nullptr;
    const kv::Bar* modelBar = track ? track->bar(bar, entry.staffIndex) : nullptr;
    if (!modelBar)
        return html;
    // The early return on an empty set is needed before its first element is read below.
    const std::set<utils::rational> offsets = modelBar->beatDrawingOffsets();
    if (offsets.empty())
        return html;

    // The offset whose x is nearest to the point.
    utils::rational nearest = *offsets.begin();
    int nearestX = 0;
    int best = std::numeric_limits<int>::max();
    // Only the horizontal distance counts. Offsets without a drawing position are skipped, and if
    // none has one, the first offset and x 0 remain. The strict comparison keeps the earlier
    // offset on a tie: for a point at 50, offsets at 40 and 60 select 40.
    for (const utils::rational& offset : offsets) {
        if (!sys->hasDrawingOffset(bar, offset))
            continue;
        const int x = sys->offsetX(bar, offset);
        if (std::abs(x - position.x()) < best) {
            best = std::abs(x - position.x());
            nearest = offset;
            nearestX = x;
        }
    }
    html += QStringLiteral("<b>Offset</b>: %1/%2<br/>")
                .arg(nearest.numerator())
                .arg(nearest.denominator());
    // The hasLayout test must precede layoutAt. A voice with layouts only at other offsets gets no
    // section.
    for (int voice = 0; voice < 4; ++voice) {
        if (!hasLayout(modelBar, voice, nearest))
            continue;
        const NotationBeatLayout& r = layoutAt(modelBar, voice, nearest);
        html += QStringLiteral("<hr/><b>Voice</b>: %1<br/>").arg(r.voice);
        html += QStringLiteral("<b>Absolute X</b>: %1<br/>").arg(nearestX);
        // The layout stores edges, so the size is derived: left 4 and right 20 print a width of
        // 16.
        html += QStringLiteral("<b>Rect</b>: (%1, %2) x (%3, %4) <i>(X are beat relative, Y are "
                               "bar relative)</i><br/>")
                    .arg(r.left)
                    .arg(r.top)
                    .arg(r.right - r.left)
                    .arg(r.bottom - r.top);
        html += QStringLiteral("<b>Stem X anchor</b>: %1 <i>(system relative)</i><br/>")
                    .arg(real(r.stemX));
        html += QStringLiteral("<b>Stem Y anchor</b>: %1 <i>(bar relative)</i><br/>")
                    .arg(real(r.stemY));
        html += QStringLiteral("<b>Stem len</b>: %1<br/>").arg(r.stemLength);
        html += QStringLiteral("<b>Accidentals width</b>: %1<br/>").arg(r.accidentalsWidth);
        html += QStringLiteral("<b>Stem down</b>: %1<br/>").arg(trueFalse(r.has(StemDownFlag)));
        html += QStringLiteral("<b>Has tuplet</b>: %1").arg(trueFalse(r.has(TupletFlag)));
        if (r.has(TupletFlag))
            html += QStringLiteral(" (%1/%2)").arg(r.tuplet.first).arg(r.tuplet.second);
        html += QStringLiteral("<br/>");
        html +=
            QStringLiteral("<b>Beaming info (first level)</b>: %1 %2 %3 %4 %5<br/>")
                .arg(flagWord(r.has(BeamStartFlag), "first"), flagWord(r.has(BeamEndFlag), "last"),
                     flagWord(r.has(BeamedFlag), "grouped"),
                     flagWord(r.has(BeamBreakFlag), "breaked"),
                     flagWord(r.has(BeamForcedFlag), "forced"));
        html += QStringLiteral("<b>Beaming info (second level)</b>: %1 %2 %3<br/>")
                    .arg(flagWord(r.has(GraceStartFlag), "first"),
                         flagWord(r.has(GraceEndFlag), "last"),
                         flagWord(r.has(InGraceGroupFlag), "grouped"));
        html += QStringLiteral("<b>Notes</b>: front %1 / back %2<br/>")
                    .arg(r.frontNotes.size())
                    .arg(r.backNotes.size());
        describeNotes(html, "front", r.frontNotes, r.frontHeadRects, r.frontGlyphs);
        describeNotes(html, "back", r.backNotes, r.backHeadRects, r.backGlyphs);
    }

    const kv::MasterTrack* master = modelBar->masterTrack();
    // Passing bar as both ends limits the range to this bar. Without a master track the list is
    // empty and the summary below still appears.
    const std::vector<kv::Automation*> automations =
        master ? master->automations(bar, bar) : std::vector<kv::Automation*>();
    const int count = int(automations.size());
    // Plural and colon depend on the count separately: 0 gives "0 automation covering bar", 1 adds
    // the colon, and 2 adds both "s" and colon.
    html += QStringLiteral("%1 automation%2 covering bar%3<br/>")
                .arg(count)
                .arg(count >= 2 ? QStringLiteral("s") : QString())
                .arg(count >= 1 ? QStringLiteral(":") : QString());
    for (const kv::Automation* automation : automations) {
        html += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<b>position</b>=%1")
                    .arg(real(automation->position()));
        html += QStringLiteral(" <b>value</b>=%1").arg(real(automation->value()));
        if (automation->isLinear())
            html += QStringLiteral(" <b>linear</b>");
        if (automation->isVisible())
            html += QStringLiteral(" <b>visible</b>");
        html += QStringLiteral(" <b>type</b>=") +
                (automation->type() == 512 ? QStringLiteral("Tempo") : QStringLiteral("Unknow")) +
                QStringLiteral("<br/>");
    }
    return html;
}
