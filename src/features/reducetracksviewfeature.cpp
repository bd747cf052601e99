/*
 * Turns the reduce-tracks-view action into a check mark and asks the display host to apply the
 * view whenever the mark changes. Without a window form there is no action to connect, and without
 * a display host the slot changes nothing.
 */
#include "features/reducetracksviewfeature.h"
#include "os/tracelog.h"

#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "features/displayhost.h"

#include <QAction>

#include <cstdio>

ReduceTracksViewFeature::ReduceTracksViewFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive, true)
{
    const FeatureWindow* host = window();
    QAction* reduce = host && host->ui() ? host->ui()->actionReduceTracksView : nullptr;
    if (!reduce)
        return;
    // The starting state is set before connecting, so setting it does not call the slot. toggled
    // also reports changes made from code, which triggered would not.
    reduce->setCheckable(true);
    reduce->setChecked(false);
    connect(reduce, &QAction::toggled, this, &ReduceTracksViewFeature::toggleReduceTracksView);
}

ReduceTracksViewFeature::~ReduceTracksViewFeature() = default;

void ReduceTracksViewFeature::toggleReduceTracksView()
{
    qCDebug(plenoraTrace, "ReduceTracksViewFeature::toggleReduceTracksView");
    std::fflush(stdout);
    if (DisplayHost* host = services().display)
        host->applyReduceTracksView();
}
