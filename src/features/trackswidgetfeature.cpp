/*
 * Lays out the tracks panel once and then maps window contexts to panel states, fetching the
 * controler from the display host on each call because either may be null.
 */
#include "features/trackswidgetfeature.h"

#include "features/displayhost.h"
#include "playback/trackscontroler.h"

TracksWidgetFeature::TracksWidgetFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | Playing | Loading, true)
{
}

TracksWidgetFeature::~TracksWidgetFeature() = default;

TracksControler* TracksWidgetFeature::controler() const
{
    const DisplayHost* host = services().display;
    return host ? host->tracksControler() : nullptr;
}

void TracksWidgetFeature::updateUi()
{
    TracksControler* tracks = controler();
    // The flag is set only after a full layout, so a call without a view or controler leaves the
    // work to a later update.
    if (m_initialised || !documentView() || !tracks)
        return;
    tracks->updateTracksLayout();
    tracks->updateBarsBag();
    tracks->updateBarsBagScrollBars();
    tracks->updateHeaderButtons();
    m_initialised = true;
}

void TracksWidgetFeature::contextChanged(int context)
{
    TracksControler* tracks = controler();
    if (!tracks)
        return;
    // Any other context leaves the panel's state as it was.
    if (context == DocumentActive)
        tracks->setStoppedState();
    else if (context == Playing)
        tracks->setPlayingState();
    else if (context == Loading)
        tracks->setLoadingState();
}
