#include "playback/transportfeature.h"

#include "document/document.h"
#include "document/documentview.h"

TransportFeature::TransportFeature() : KillerFeature(DocumentActive | Playing, true) {}

TransportFeature::~TransportFeature() = default;

void TransportFeature::switchPlayPause(bool play)
{
    DocumentView* view = documentView();
    if (!view || !view->document())
        return;
    if (play)
        view->document()->enterPlaybackMode();
    else
        view->document()->leavePlaybackMode();
}
