/*
 * Creates the score configuration dialog when the score information action is triggered and shows
 * it without blocking. The dialog starts without pages from here: receivers of
 * scoreConfigDialogOpened add theirs before it becomes visible. The action is enabled with an
 * attached view and disabled when the view goes.
 */
#include "features/scorepropertiesfeature.h"

#include "featurekit/featurehost.h"
#include "featurekit/korvalinwindowform.h"
#include "features/configdialog.h"
#include "features/openfilehost.h"

#include <QAction>

ScorePropertiesFeature::ScorePropertiesFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | Playing, true)
{
    m_action = windowAction(&Ui::KorvalinWindow::actionFileScoreInfo);
    if (m_action)
        connect(m_action, &QAction::triggered, this,
                &ScorePropertiesFeature::openScoreConfigDialog);
}

ScorePropertiesFeature::~ScorePropertiesFeature()
{
    if (m_action)
        disconnect(m_action, &QAction::triggered, this,
                   &ScorePropertiesFeature::openScoreConfigDialog);
    // The pointer is guarded: if the dialog has already gone with its parent window, it is null
    // and the delete does nothing.
    delete m_dialog;
}

ConfigDialog* ScorePropertiesFeature::dialog() const
{
    return m_dialog;
}

void ScorePropertiesFeature::openScoreConfigDialog()
{
    // F5 during a play opens the dialog as when stopped: the play stops first.
    if (context() == Playing) {
        if (OpenFileHost* host = services().openFile)
            host->stopPlayback();
    }
    // Closing does not delete the dialog in this class, so an earlier one, open or closed, may
    // still exist here.
    delete m_dialog;
    // If the feature's parent is not a widget the cast gives null, and the dialog becomes a
    // top-level window without a parent.
    m_dialog = new ConfigDialog(qobject_cast<QWidget*>(parent()),
                                windowAction(&Ui::KorvalinWindow::actionStylesheet));
    m_dialog->setWindowTitle(tr("Score Information"));
    connect(m_dialog, &QDialog::accepted, this, &ScorePropertiesFeature::acceptChanges);
    connect(m_dialog, &ConfigDialog::closed, this, &ScorePropertiesFeature::closeScoreConfigDialog);
    connect(m_dialog, &QDialog::rejected, this, &ScorePropertiesFeature::closeScoreConfigDialog);
    // Emitted before show(), so that directly connected receivers have added their pages when the
    // dialog appears.
    emit scoreConfigDialogOpened(m_dialog);
    m_dialog->show();
}

// The information page writes nothing into the score: nothing to accept or undo.
void ScorePropertiesFeature::closeScoreConfigDialog() {}

void ScorePropertiesFeature::acceptChanges() {}

void ScorePropertiesFeature::attachView(DocumentView* view)
{
    if (m_action && view)
        m_action->setEnabled(true);
}

void ScorePropertiesFeature::detachView(DocumentView*)
{
    if (m_action)
        m_action->setEnabled(false);
}

// Being enabled is not enough: the action also needs a host with an active document view.
void ScorePropertiesFeature::setEnabled(bool on)
{
    if (!m_action)
        return;
    const FeatureHost* host = services().host;
    m_action->setEnabled(on && host && host->activeDocumentView());
}
