// The room chord names take over their beats: a beat carrying a name is at least as wide as
// half the name on either side of it, so that the names of neighbouring beats stand apart.

#include "renderer/ScoreSystemParts/kvscoresystem.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/diagramcollection.h"
#include "kv/instrument.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/interfaces/rendercontext.h"
#include "renderer/interfaces/systemhost.h"

#include <QString>

#include <algorithm>
#include <cmath>

void KVScoreSystem::reserveChordNames(int bar, std::map<utils::rational, OffsetSpacing>& records)
{
    RenderContext* r = context();
    if (!r || records.empty())
        return;
    const int space = m_host->spaceSize();
    for (int s = 0; s < m_staves.size(); ++s) {
        const kv::Bar* b = barOf(m_firstStaff + s, bar);
        const kv::Track* track = b ? b->parentTrack() : nullptr;
        if (!track || b->isSimileBar())
            continue;
        for (int v = 0; v < b->voiceCount(); ++v) {
            const kv::Voice* voice = b->voice(v);
            for (const kv::Beat* beat : voice ? voice->beats() : std::vector<kv::Beat*>()) {
                // The names the chord band shows: those of the track's diagrams, and on
                // pitched tracks those of its chords.
                if (!beat->hasChord() || !(track->diagramCollection().find(beat->chord()) ||
                                           ((beat->type() & kv::Instrument::Pitched) &&
                                            track->chordCollection().find(beat->chord()))))
                    continue;
                const auto it = records.find(beat->drawingOffset());
                if (it == records.end())
                    continue;
                const QString name = QString::fromStdString(beat->chord());
                // Half the name and half a space of air on each side of the beat.
                const int half =
                    int(std::ceil((r->chordNameLayoutRect(name).width() + double(space)) / 2.0));
                OffsetSpacing& record = it->second;
                const int right = std::max(record.left + record.width, half);
                // The bar's first beat too: its name begins after the bar line.
                record.left = std::min(record.left, -half);
                record.width = right - record.left;
            }
        }
    }
}
