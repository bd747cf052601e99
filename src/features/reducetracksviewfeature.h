#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// The reduced tracks view: the window's reduce-tracks-view action hides the tracks panel while
// it is checked. GUI thread only.
class ReduceTracksViewFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit ReduceTracksViewFeature(const FeatureServices& services);
    ~ReduceTracksViewFeature() override;

public slots:
    // Applies the action's check mark to the tracks panel.
    void toggleReduceTracksView();
};
