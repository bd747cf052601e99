#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QPointer>

class ConfigDialog;
class QAction;

// Opens the score configuration dialog ("Score Information", the window's
// "actionFileScoreInfo", F5) and announces it, so that other features add their pages. One
// dialog at a time: opening again replaces the previous one; opened during a play, it stops the
// play first. GUI thread only.
class ScorePropertiesFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit ScorePropertiesFeature(const FeatureServices& services);
    ~ScorePropertiesFeature() override;

    ConfigDialog* dialog() const;

signals:
    void scoreConfigDialogOpened(ConfigDialog* dialog);
    void scoreConfigDialogClosed();

public slots:
    void openScoreConfigDialog();
    void closeScoreConfigDialog();
    void acceptChanges();

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;
    void setEnabled(bool on) override;

private:
    QPointer<QAction> m_action;
    QPointer<ConfigDialog> m_dialog;
};
