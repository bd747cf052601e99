/*
 * Copies a range of bars from one staff of a track into plain data and can rebuild it later as a
 * score with a single track. The copy holds values rather than pointers to the source's bars,
 * beats or notes. A range that fails the checks leaves the bar list empty, and unserialize() then
 * returns false. Copying and restoring mirror each other field by field, so a new note or beat
 * attribute has to be added on both sides.
 */
#include "kv/serializedscore.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/core.h"
#include "kv/instrumentcatalogue.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"

#include <algorithm>

namespace kv {

namespace {

SerializedScore::NoteData copyNote(const Note& n)
{
    SerializedScore::NoteData d;
    d.string = n.string();
    d.fret = n.fret();
    d.pitch = n.pitch();
    d.tieDestination = n.isTieDestination();
    d.dead = n.isDead();
    d.letRing = n.hasLetRing();
    d.palmMute = n.hasPalmMute();
    d.accents = n.accentFlags();
    d.articulationPlacement = n.articulationPlacement();
    d.ornamentPlacement = n.ornamentPlacement();
    d.technicalPlacement = n.technicalPlacement();
    d.vibrato = n.vibrato();
    d.hopoOrigin = n.isHopoOrigin();
    d.slideFlags = n.slideFlags();
    d.bend = n.bend();
    d.harmonic = n.harmonic();
    d.spelling = n.spelling();
    d.unpitchedLine = n.unpitchedLine();
    return d;
}

// A note with a string is restored by string and fret, one without by pitch. The attributes can be
// set only once the beat has accepted the note; a note it refuses is left out.
void restoreNote(Beat& beat, const SerializedScore::NoteData& d)
{
    Note* n = d.string != Note::NoString ? beat.addStringedNote(d.string, d.fret)
                                         : beat.addPitchedNote(d.pitch);
    // If the beat refuses the pitch as an ordinary note, it is tried once more as a unison.
    if (!n && d.string == Note::NoString)
        n = beat.addUnisonNote(d.pitch);
    if (!n)
        return;
    n->setTieDestination(d.tieDestination);
    n->setDead(d.dead);
    n->setLetRing(d.letRing);
    n->setPalmMute(d.palmMute);
    n->setAccentFlags(d.accents);
    n->setArticulationPlacement(d.articulationPlacement);
    n->setOrnamentPlacement(d.ornamentPlacement);
    n->setTechnicalPlacement(d.technicalPlacement);
    n->setVibrato(d.vibrato);
    n->setHopoOrigin(d.hopoOrigin);
    n->setSlideFlags(d.slideFlags);
    n->setBend(d.bend);
    n->setHarmonic(d.harmonic);
    n->setSpelling(d.spelling);
    n->setUnpitchedLine(d.unpitchedLine);
}

} // namespace

// A range without a score leaves the object empty.
SerializedScore::SerializedScore(const ScoreModelRange& range)
{
    if (range.score)
        copy(*range.score, range);
}

SerializedScore::SerializedScore(const Score& score, const ScoreModelRange& range)
{
    copy(score, range);
}

void SerializedScore::copy(const Score& score, const ScoreModelRange& range)
{
    const Track* track = score.track(range.track);
    // The beat limits are not checked here, since the loop below trims them for each voice.
    if (!track || range.staff < 0 || range.staff >= track->staffCount() || range.firstBar < 0 ||
        range.firstBar > range.lastBar || range.lastBar >= track->barCount())
        return;
    m_instrumentId = track->instrument()->id();
    m_tuning = track->tuning();
    m_capoFret = track->capoFret();
    for (int b = range.firstBar; b <= range.lastBar; ++b) {
        const Bar* bar = track->bar(b, range.staff);
        BarData data;
        data.timeSignature = bar->masterBar()->timeSignature();
        data.keySignature = bar->masterBar()->keySignature();
        data.clef = bar->clef();
        // Every voice gets a slot, even when just one is copied, so the slot number stays the
        // voice index on restoring.
        data.voices.resize(Bar::VoiceCount);
        for (int v = 0; v < Bar::VoiceCount; ++v) {
            if (!range.multiVoice && v != range.voice)
                continue;
            const Voice* voice = bar->voice(v);
            // The beat limits apply to the outer bars only. For bars 2 to 4 with first beat 1 and
            // last beat 2, bar 2 is copied from beat 1 on, bar 3 whole, and bar 4 from beat 0 to
            // 2. A negative last beat means up to the end of the voice. An empty voice gives last
            // = -1, so the loop doesn't run.
            const int first = b == range.firstBar ? range.firstBeat : 0;
            const int last = b == range.lastBar && range.lastBeat >= 0
                                 ? std::min(range.lastBeat, voice->beatCount() - 1)
                                 : voice->beatCount() - 1;
            for (int i = std::max(first, 0); i <= last; ++i) {
                const Beat* beat = voice->beat(i);
                BeatData bd;
                bd.rhythm = beat->rhythm();
                bd.actualLength = beat->actualLength();
                bd.graceType = beat->graceType();
                bd.ottavia = beat->ottavia();
                bd.dynamic = beat->dynamic();
                bd.dynamicMark = beat->dynamicMark();
                bd.dynamicPlacement = beat->dynamicPlacement();
                bd.dynamicWritten = beat->isDynamicWritten();
                for (const Note* n : beat->notes())
                    bd.notes.push_back(copyNote(*n));
                data.voices[std::size_t(v)].push_back(std::move(bd));
            }
        }
        m_bars.push_back(std::move(data));
    }
}

bool SerializedScore::unserialize(Score& target) const
{
    // Checked before the target is cleared, so an empty copy or an unknown instrument leaves the
    // target untouched.
    if (m_bars.empty() || !Core::instance().instruments().instrument(m_instrumentId))
        return false;
    target.clear();
    // The bars must exist before the track is added, because the loop below expects the track to
    // have one bar for each stored bar.
    target.insertBars(0, int(m_bars.size()));
    Track* track = target.addTrack(m_instrumentId);
    if (!track)
        return false;
    // The tuning is applied to stringed tracks only, and before any stringed note is added.
    if (track->isStringed())
        track->setTuning(m_tuning);
    track->setCapoFret(m_capoFret);
    for (std::size_t b = 0; b < m_bars.size(); ++b) {
        const BarData& data = m_bars[b];
        MasterBar* mb = target.masterTrack()->masterBar(int(b));
        mb->setTimeSignature(data.timeSignature);
        mb->setKeySignature(data.keySignature);
        Bar* bar = track->bar(int(b));
        bar->setClef(data.clef);
        for (std::size_t v = 0; v < data.voices.size(); ++v) {
            for (const BeatData& bd : data.voices[v]) {
                // Beats are appended in stored order, so a range that began in the middle of a bar
                // now starts at beat 0.
                Beat* beat = bar->voice(int(v))->appendBeat(bd.rhythm);
                beat->setActualLength(bd.actualLength);
                beat->setGraceType(bd.graceType);
                beat->setOttavia(bd.ottavia);
                beat->setDynamic(bd.dynamic);
                beat->setDynamicMark(bd.dynamicMark);
                beat->setDynamicPlacement(bd.dynamicPlacement);
                beat->setDynamicWritten(bd.dynamicWritten);
                // Notes come last, once the beat has its own attributes.
                for (const NoteData& nd : bd.notes)
                    restoreNote(*beat, nd);
            }
        }
    }
    return true;
}

} // namespace kv
