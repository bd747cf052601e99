#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QPointer>

class ConfigDialog;
class ScoreInformationWidget;

// Puts the score information page into the score configuration dialog when it opens, bound to
// the active document's score and rebound as the active document changes. GUI thread only.
class EditInformationFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit EditInformationFeature(const FeatureServices& services);
    ~EditInformationFeature() override;

    ScoreInformationWidget* page() const;

public slots:
    void onScoreConfigDialogOpened(ConfigDialog* dialog);
    void onScoreConfigDialogClosed();

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;

private:
    // The page lives inside the dialog, which may be deleted first.
    QPointer<ScoreInformationWidget> m_page;
};
