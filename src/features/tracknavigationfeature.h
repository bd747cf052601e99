#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

class QAction;

// Moving the score cursor to the first, previous, next or last track (Ctrl+Up and Ctrl+Down for
// previous and next). The four actions are enabled where a move is possible. GUI thread only.
class TrackNavigationFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit TrackNavigationFeature(const FeatureServices& services);
    ~TrackNavigationFeature() override;

public slots:
    void first();
    void previous();
    void next();
    void last();
    // Moves the attached view's cursor to the track and shows it; an index outside the score
    // keeps the cursor. Either way the note selection is cleared, the cursor kept in view and
    // the actions updated. The transport does not see these cursor moves.
    void jumpToTrack(int index);

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;
    void updateUi() override;
    void setEnabled(bool on) override;

private:
    QList<QAction*> actions() const;
    void setActionsEnabled(bool on);
    // The attached view's cursor track, -1 without one.
    int cursorTrack() const;
    int trackCount() const;
};
