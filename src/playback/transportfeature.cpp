#include "playback/transportfeature.h"

#include "audio/audiolayer.h"
#include "document/document.h"
#include "document/documenthost.h"
#include "document/documentview.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "renderer/kvrenderer.h"
#include "wyn/conductor.h"

namespace {

AudioLayer* audioOutput()
{
    const DocumentHost* host = DocumentHost::current();
    return host ? host->audioOutput() : nullptr;
}

} // namespace

TransportFeature::TransportFeature() : KillerFeature(DocumentActive | Playing, true) {}

TransportFeature::~TransportFeature()
{
    disconnectNotification();
}

DocumentView* TransportFeature::notifiedView() const
{
    return m_notifiedView.data();
}

void TransportFeature::switchPlayPause(bool play)
{
    if (play)
        startPlayback();
    else
        stopPlayback();
}

void TransportFeature::startPlayback()
{
    DocumentView* view = documentView();
    Document* document = view ? view->document() : nullptr;
    if (!document)
        return;
    wyn::Conductor* conductor = document->conductor();
    AudioLayer* audio = audioOutput();
    if (!conductor || conductor->ready() == 0 || !audio)
        return;
    audio->stop(true);
    if (audio->currentFeeder() != conductor)
        audio->setFeeder(this, conductor);
    setRendererPlaying(true);
    document->enterPlaybackMode();
    positionConductor();
    connectNotification(view);
    audio->play();
}

void TransportFeature::stopPlayback()
{
    DocumentView* view = documentView();
    Document* document = view ? view->document() : nullptr;
    if (!document)
        return;
    setRendererPlaying(false);
    disconnectNotification();
    if (AudioLayer* audio = audioOutput(); audio && audio->currentFeeder() == document->conductor())
        audio->setFeeder(nullptr, nullptr);
    if (document->conductor() && document->conductor()->ready() != 0)
        positionConductor();
    document->leavePlaybackMode();
}

void TransportFeature::feederNotifyTerminate(wyn::AudioFeeder* feeder)
{
    DocumentView* view = documentView();
    Document* document = view ? view->document() : nullptr;
    if (!feeder || !document || document->conductor() != feeder)
        return;
    // The score played to its end; the cursor stays where the user left it.
    disconnectNotification();
    setRendererPlaying(false);
    document->leavePlaybackMode();
    if (AudioLayer* audio = audioOutput(); audio && audio->currentFeeder() == feeder)
        audio->setFeeder(nullptr, nullptr);
}

void TransportFeature::positionConductor()
{
    DocumentView* view = documentView();
    Document* document = view ? view->document() : nullptr;
    wyn::Conductor* conductor = document ? document->conductor() : nullptr;
    kv::Score* score = document ? document->score() : nullptr;
    const kv::ScoreCursor* cursor = score ? score->cursor() : nullptr;
    if (!conductor || !cursor)
        return;
    conductor->setBarRange(-1, -1, utils::rational(), utils::rational());
    const int bar = cursor->isBarValid() ? cursor->barIndex() : 0;
    const utils::rational offset =
        cursor->isBeatValid() ? cursor->beatSoundingOffset() : utils::rational();
    conductor->seekTo(bar, offset);
}

void TransportFeature::connectNotification(DocumentView* view)
{
    disconnectNotification();
    AudioLayer* audio = audioOutput();
    if (!audio || !view)
        return;
    m_notification =
        connect(audio, &AudioLayer::notify, view, &DocumentView::audioLayerNotification);
    m_notifiedView = view;
}

void TransportFeature::disconnectNotification()
{
    if (m_notification)
        disconnect(m_notification);
    m_notification = {};
    m_notifiedView = nullptr;
}

void TransportFeature::setRendererPlaying(bool on)
{
    DocumentView* view = documentView();
    KVRenderer* renderer = view ? view->renderer() : nullptr;
    if (!renderer)
        return;
    const RenderFlags flags = renderer->renderFlags();
    renderer->setRenderFlags(on ? flags | RenderPlaying : flags & ~RenderPlaying);
}
