/*
 * Links the window's concert tone action with the score on show, in both directions. Triggering
 * the action sets the score's flag, and updateUi() copies the flag back into the check mark.
 * Attaching a view connects and enables the action, and detaching one undoes both.
 */
#include "features/concerttonefeature.h"

#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"

#include <QAction>
#include <QSignalBlocker>

ConcertToneFeature::ConcertToneFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | Playing, true)
{
    // Without a window or its form the action stays null, and the methods that touch it then
    // return early.
    const FeatureWindow* host = window();
    const Ui::KorvalinWindow* form = host ? host->ui() : nullptr;
    m_action = form ? form->actionConcertTone : nullptr;
}

ConcertToneFeature::~ConcertToneFeature() = default;

void ConcertToneFeature::attachView(DocumentView*)
{
    if (!m_action)
        return;
    m_action->setEnabled(true);
    // Dropping the earlier connection first keeps a single one when views are attached in a row.
    // Otherwise one click would call the slot twice.
    disconnect(m_triggered);
    m_triggered =
        connect(m_action, &QAction::triggered, this, &ConcertToneFeature::concertToneTriggred);
}

void ConcertToneFeature::detachView(DocumentView*)
{
    if (!m_action)
        return;
    m_action->setEnabled(false);
    disconnect(m_triggered);
}

void ConcertToneFeature::updateUi()
{
    const DocumentView* view = documentView();
    const kv::Score* score = view && view->document() ? view->document()->score() : nullptr;
    if (!m_action || !isEnabled() || !view || !view->renderer() || !score)
        return;
    // The action's signals are held back here, so copying the score's state is not taken for a
    // user's choice.
    const QSignalBlocker blocker(m_action);
    m_action->setChecked(score->modelPrivate()->concertTone());
}

void ConcertToneFeature::setEnabled(bool on)
{
    if (!m_action)
        return;
    const FeatureWindow* host = window();
    // A request to enable takes effect only while the window has an active document view; a
    // request to disable always does.
    m_action->setEnabled(on && host && host->activeDocumentView());
}

void ConcertToneFeature::concertToneTriggred(bool on)
{
    // The score is reached through the active score view, and if any link in that chain is missing
    // the click changes no score.
    const DocumentView* view = documentView();
    const kv::ScoreView* shown = view ? view->activeScoreView() : nullptr;
    if (kv::Score* score = shown ? shown->parentScore() : nullptr)
        score->setConcertTone(on);
}
