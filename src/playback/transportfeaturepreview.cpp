#include "audio/audiolayer.h"
#include "document/document.h"
#include "document/documenthost.h"
#include "kv/beat.h"
#include "kv/core.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreevents.h"
#include "kv/scoremodel.h"
#include "kv/scoremodelindex.h"
#include "kv/scoremodelrange.h"
#include "kv/serializedscore.h"
#include "kv/track.h"
#include "playback/transportfeature.h"
#include "wyn/conductor.h"

namespace {

AudioLayer* previewOutput(const DocumentHost* host)
{
    return host ? host->audioOutput() : nullptr;
}

} // namespace

std::optional<kv::TimeSignature>
TransportFeature::previewTimeSignature(const utils::rational& beatLength)
{
    if (beatLength <= utils::rational())
        return std::nullopt;
    const utils::rational whole = beatLength / utils::rational(4);
    const long long numerator = 2LL * whole.numerator();
    const long long denominator = 4LL * whole.denominator();
    if (numerator > 64 || denominator > 64 ||
        !kv::TimeSignature::isValid(int(numerator), int(denominator)))
        return std::nullopt;
    return kv::TimeSignature(int(numerator), int(denominator));
}

void TransportFeature::onEvent(const kv::evt::RequestPlayBeat&)
{
    playBeat(false);
}

void TransportFeature::playBeat(bool force)
{
    if (!force && !m_playbackWhileEditing)
        return;
    AudioLayer* audio = previewOutput(services().documents);
    if (!audio)
        return;
    // The document's playback gives way to the preview: the transport shows it stopped, and the
    // cursor stays on the beat to be heard.
    Document* document = activeDocument();
    const bool documentPlaying = isPlaying();
    audio->stop(true);
    if (document && documentPlaying)
        endPlaybackState(*document);
    const kv::ScoreCursor* cursor = documentView() ? activeCursor() : nullptr;
    if (!cursor || cursor->isMultiSelection())
        return;
    buildBeatScore(*cursor);
    // Nothing was ever previewed and the cursor stands on no beat: there is nothing to play.
    if (!m_previewConductor)
        return;
    m_previewConductor->setMasterTrack(m_previewScore->masterTrack());
    m_previewConductor->build();
    m_previewConductor->flushSample();
    audio->setFeeder(this, m_previewConductor.get());
    audio->play();
}

bool TransportFeature::buildBeatScore(const kv::ScoreCursor& cursor)
{
    Document* document = activeDocument();
    if (!document)
        return false;
    // The copied beat carries the document's current mixer and effects.
    document->copyEngineSettingsToScore();
    const kv::Beat* beat = cursor.isBeatValid() ? cursor.beat() : nullptr;
    if (!beat)
        return false;
    kv::ScoreModelIndex index(nullptr, -1, -1, -1, 0, 0);
    beat->buildModelIndex(index);
    const kv::ScoreModelRange range(index, index, 0, kv::Core::isMultiVoiceEdition());
    const kv::SerializedScore copy(range);

    if (m_previewScore) {
        // The audio thread must be done with the preview before it is rebuilt.
        if (AudioLayer* audio = previewOutput(services().documents))
            audio->stop(true);
        m_previewConductor->destroy();
        m_previewScore->modelPrivate()->clear();
    } else {
        m_previewScore = std::make_unique<kv::Score>();
        m_previewConductor = std::make_unique<wyn::Conductor>(QStringLiteral("PlayBeat"));
    }
    copy.unserialize(*m_previewScore);

    // One plain bar: no repeat, no ending, no pick-up, and every note rings to the bar's end.
    if (kv::Track* track = m_previewScore->track(0))
        track->setLetRingThroughout(true);
    kv::MasterTrack* master = m_previewScore->masterTrack();
    if (kv::MasterBar* bar = master ? master->masterBar(0) : nullptr) {
        bar->setAlternateEndingMask(0);
        bar->setRepeatEnd(false);
        bar->setRepeatStart(false);
        // A beat no metre can measure keeps the metre of its own bar.
        if (const std::optional<kv::TimeSignature> metre = previewTimeSignature(beat->length()))
            bar->setTimeSignature(*metre);
    }
    if (master)
        master->setAnacrusis(false);
    return true;
}
