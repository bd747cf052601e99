/*
 * Makes a new score information page each time the configuration dialog opens and deletes it when
 * the dialog closes or the feature goes. ScorePropertiesFeature signals both moments, while
 * attachView and detachView point an existing page at the current score or at none.
 */
#include "features/editinformationfeature.h"

#include "document/document.h"
#include "document/documentview.h"
#include "features/configdialog.h"
#include "features/scoreinformationwidget.h"
#include "features/scorepropertiesfeature.h"

EditInformationFeature::EditInformationFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive, true)
{
    QObject* window = parent();
    // Looked up only once, so ScorePropertiesFeature must already be a direct child of the same
    // parent; otherwise its signals stay unconnected.
    auto* properties =
        window ? window->findChild<ScorePropertiesFeature*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
    if (!properties)
        return;
    connect(properties, &ScorePropertiesFeature::scoreConfigDialogOpened, this,
            &EditInformationFeature::onScoreConfigDialogOpened);
    connect(properties, &ScorePropertiesFeature::scoreConfigDialogClosed, this,
            &EditInformationFeature::onScoreConfigDialogClosed);
}

EditInformationFeature::~EditInformationFeature()
{
    onScoreConfigDialogClosed();
}

ScoreInformationWidget* EditInformationFeature::page() const
{
    return m_page;
}

void EditInformationFeature::onScoreConfigDialogOpened(ConfigDialog* dialog)
{
    // A page of an earlier dialog went with that dialog; one still here is replaced.
    onScoreConfigDialogClosed();
    m_page = new ScoreInformationWidget(this);
    m_page->attachToConfigDialog(dialog);
    if (!m_page->parent())
        m_page->setParent(dialog);
    // The view may have been attached before this page existed, so the page gets its score here.
    attachView(documentView());
}

void EditInformationFeature::onScoreConfigDialogClosed()
{
    if (!m_page)
        return;
    m_page->detachFromConfigDialog();
    // Deleting the page also clears the guarded pointer, so a second call returns early.
    delete m_page;
}

void EditInformationFeature::attachView(DocumentView* view)
{
    if (!m_page || !view)
        return;
    Document* document = view->document();
    m_page->setScore(document ? document->score() : nullptr);
}

void EditInformationFeature::detachView(DocumentView*)
{
    if (m_page)
        m_page->setScore(nullptr);
}
