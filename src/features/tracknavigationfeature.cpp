#include "features/tracknavigationfeature.h"

#include "document/document.h"
#include "document/documentview.h"
#include "kv/score.h"
#include "kv/scoreview.h"
#include "renderer/kvrenderer.h"

TrackNavigationFeature::TrackNavigationFeature() : KillerFeature(DocumentActive | Playing, true) {}

TrackNavigationFeature::~TrackNavigationFeature() = default;

void TrackNavigationFeature::jumpToTrack(int index)
{
    DocumentView* view = documentView();
    const kv::ScoreView* shown = view ? view->activeScoreView() : nullptr;
    const kv::Score* score = shown ? shown->parentScore() : nullptr;
    if (!view || !score)
        return;
    if (index >= 0 && index < score->trackCount() && view->document()) {
        view->document()->moveCursorToTrack(index, false);
        view->showTrack(index);
    }
    if (KVRenderer* renderer = view->renderer()) {
        renderer->selectNote(nullptr);
        renderer->ensureCursorVisible(false);
    }
}
