#include "document/document.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/track.h"
#include "wyn/conductor.h"
#include "wyn/masterbar_impl.h"
#include "wyn/mastertrack_impl.h"

// The conductor reports a bar and a tick inside it; the cursor wants a beat. The tick becomes
// an offset in quarter notes as tick / ticks × the bar's played length, so bars of any time
// signature land on the beat that sounds there.
bool Document::moveCursorToConductor()
{
    kv::ScoreCursor* cursor = m_score->cursor();
    kv::MasterTrack* masterTrack = m_score->masterTrack();
    int bar = 0;
    int tick = 0;
    m_conductor->getCurrentPos(bar, tick);
    if (bar < 0)
        return false;
    if (bar >= m_score->barCount()) {
        cursor->setBarIndex(m_score->barCount() - 1);
        cursor->lastBeat();
        return true;
    }
    wyn::MasterTrack_impl* engineTrack = m_conductor->masterTrack();
    wyn::MasterBar_impl* engineBar = engineTrack ? engineTrack->getBar(bar) : nullptr;
    kv::MasterBar* masterBar = masterTrack ? masterTrack->masterBar(bar) : nullptr;
    if (!engineBar || !masterBar)
        return false;
    utils::rational offset;
    const int ticks = engineBar->ticksCount();
    if (ticks > 0 && tick > 0)
        offset = utils::rational(tick, ticks) * masterBar->duration();

    kv::Track* track = cursor->track();
    kv::Bar* trackBar = track ? track->bar(bar, 0) : nullptr;
    kv::Beat* beat =
        trackBar ? trackBar->findNearestBeatAtSoundingOffset(offset, 1, true, cursor->voiceIndex())
                 : nullptr;
    cursor->setBarIndex(bar);
    if (beat)
        cursor->setBeatIndex(beat->index());
    else
        cursor->firstBeat();
    return true;
}
