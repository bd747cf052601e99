#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

// Moving between tracks.
class TrackNavigationFeature : public KillerFeature
{
    Q_OBJECT
public:
    TrackNavigationFeature();
    ~TrackNavigationFeature() override;

public slots:
    // Moves the attached view's cursor to the track and shows it; an index outside the score
    // keeps the cursor. Either way the note selection is cleared and the cursor kept in view.
    void jumpToTrack(int index);
};
