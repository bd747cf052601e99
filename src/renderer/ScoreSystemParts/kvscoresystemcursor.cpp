#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/scorecursor.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/staves/kvstaffrenderer.h"

// The score cursor of one system: where it stands on each staff that shows the cursor's track
// and staff, in which colour, handed to the staff renderers that draw it. A staff the system
// hides shows none.

const std::array<QColor, 4>& voiceCursorColors()
{
    static const std::array<QColor, 4> colors = {
        QColor(255, 184, 0, 64),
        QColor(18, 170, 10, 64),
        QColor(130, 10, 15, 64),
        QColor(111, 86, 175, 64),
    };
    return colors;
}

const QColor& voiceCursorColor(int voice)
{
    const std::array<QColor, 4>& colors = voiceCursorColors();
    return voice >= 0 && voice < int(colors.size()) ? colors[size_t(voice)] : colors[0];
}

void KVScoreSystem::drawCursor(KVPainter* painter, const kv::ScoreCursor* cursor, int dx, int dy)
{
    if (!painter || !cursor || !cursor->isBarValid())
        return;
    const kv::Track* cursorTrack = cursor->track();
    const kv::Bar* cursorBar = cursor->bar();
    const int cursorBarIndex = cursor->barIndex();
    if (!cursorTrack || !cursorBar || !containsBar(cursorBarIndex) ||
        m_firstBar + int(m_bars.size()) != m_lastBar + 1 ||
        m_staffLayouts.size() != size_t(m_staves.size()))
        return;
    cursorColor() = voiceCursorColor(cursor->voiceIndex());

    // A bar hidden inside a multi-rest shows the cursor on the rest's first bar. The rest
    // begins in this system, so the walk back never leaves it.
    int f = cursorBarIndex;
    const kv::Bar* shown = cursorBar;
    while (f > m_firstBar && isBarCollapsed(f)) {
        --f;
        shown = shown->previousBar();
        if (!shown)
            return;
    }
    if (isBarCollapsed(f))
        return;

    // Offsets and widths below are placed from the origin the cursor is drawn at.
    m_position = QPoint(dx, dy);
    const bool beatValid = cursor->isBeatValid() && cursor->beat();
    if (beatValid && !shown->isSimileBar() && isBarCollapsed(cursorBarIndex))
        return;

    // Where a beat of the next insert rhythm would go after the bar's last beat; measured
    // before any entry becomes current, as the measure walks every entry.
    int insertLeft = 0;
    int insertWidth = 0;
    const kv::Voice* voice = cursorBar->voice(cursor->voiceIndex());
    const utils::rational voiceEnd = voice ? voice->totalLength() : utils::rational(0);
    const bool atVoiceEnd = !shown->isSimileBar() && !beatValid;
    if (atVoiceEnd && !hasDrawingOffset(f, voiceEnd)) {
        const InsertExtent insert = cursorInsertWidth(cursor);
        insertWidth = insert.width;
        insertLeft = insert.left;
    }

    // A staff this system hides shows no cursor: it would stand on the staff shown under it.
    for (int i = 0; i < m_staves.size(); ++i) {
        const StaffViewEntry& e = m_staves[i];
        if (e.trackIndex != cursor->trackIndex() || e.staffIndex != cursor->staffIndex() ||
            isEntryHidden(i))
            continue;
        KVStaffRenderer* r = staffRendererFor(cursorTrack->type(), e.trackViewType);
        if (!r)
            continue;
        setCurrentStaff(i);
        const QRect bar = barRect(f, m_firstStaff + i);
        int x = dx + bar.left();
        int y = dy + bar.top() - m_staffLayouts[size_t(i)].top;
        utils::rational offset(-1);
        if (shown->isSimileBar()) {
            x = dx + (bar.left() + bar.right()) / 2;
            y = dy + (bar.top() + bar.bottom()) / 2;
        } else if (beatValid) {
            offset = cursor->beat()->drawingOffset();
            // A layout older than the score may miss the beat's offset: stand on the nearest
            // one before it rather than read another bar's spacing.
            if (hasDrawingOffset(f, offset))
                x = offsetX(f, offset);
            else if (hasDrawingOffsets(f))
                x = offsetX(f, floorDrawingOffset(f, offset));
        } else if (hasDrawingOffset(f, voiceEnd)) {
            x = offsetX(f, voiceEnd);
        } else {
            x = dx + bar.right() + 1 + insertLeft - scaleToRequestedWidth(insertWidth);
        }
        const bool isCursorView = cursor->trackViewType() == e.trackViewType;
        r->drawCursor(painter, cursor, isCursorView, offset, shown, x, y);
    }
}
