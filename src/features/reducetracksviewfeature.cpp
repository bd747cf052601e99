#include "features/reducetracksviewfeature.h"

#include "features/displayhost.h"

#include <QAction>

#include <cstdio>

ReduceTracksViewFeature::ReduceTracksViewFeature() : KillerFeature(DocumentActive, true)
{
    DisplayHost* host = DisplayHost::current();
    QAction* reduce = host ? host->windowAction(DisplayHost::Action::ReduceTracksView) : nullptr;
    if (!reduce)
        return;
    reduce->setCheckable(true);
    reduce->setChecked(false);
    connect(reduce, &QAction::toggled, this, &ReduceTracksViewFeature::toggleReduceTracksView);
}

ReduceTracksViewFeature::~ReduceTracksViewFeature() = default;

void ReduceTracksViewFeature::toggleReduceTracksView()
{
    std::fputs("ReduceTracksViewFeature::toggleReduceTracksView\n", stdout);
    std::fflush(stdout);
    if (DisplayHost* host = DisplayHost::current())
        host->applyReduceTracksView();
}
