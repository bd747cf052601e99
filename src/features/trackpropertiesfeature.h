#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

class QAction;
class TrackPropertiesDialog;

// The track properties dialog (F6, the Track menu, a double click on a track row's name): runs
// it on the cursor's track and gives the score what the user changed. GUI thread only.
class TrackPropertiesFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit TrackPropertiesFeature(const FeatureServices& services);
    ~TrackPropertiesFeature() override;

    // Applies an accepted dialog to the cursor's track of the attached view: only what differs
    // from the track is set. A new string count is asked about first; declining keeps the
    // instrument and applies the rest.
    void applyDialog(const TrackPropertiesDialog& dialog);

public slots:
    void openDialog();

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;
    void updateUi() override;
    void contextChanged(int context) override;
    void setEnabled(bool on) override;

private:
    QAction* action() const;
    // Enables the action exactly when the attached view's score has tracks.
    void enableForTracks();
};
