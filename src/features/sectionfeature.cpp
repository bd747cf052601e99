/*
 * Keeps a menu with one entry per bar that carries a section, and moves the score cursor from
 * section to section. Menu entries, the previous and next actions and the "go to" dialog all end
 * in goToBar(). m_sectionActions maps bar indices to menu entries in ascending order, and the
 * signal mapper carries the same index back when an entry is triggered. attachView() subscribes to
 * the score's events, which then patch or rebuild the menu; detachView() ends the subscription and
 * empties it. Moves use bar indices, while labels and the dialog show bar numbers, with
 * KVBarNumbering converting between them.
 */
#include "features/sectionfeature.h"

#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "features/gotodialog.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreevents.h"
#include "kv/scoreview.h"
#include "renderer/interfaces/kvbarnumbering.h"
#include "wyn/conductor.h"

#include <QAction>
#include <QMenu>
#include <QSignalMapper>

namespace {

// The events the section menu follows, subscribed and unsubscribed in this order.
template <typename Receiver>
void forEachFollowedEvent(kv::Score& score, Receiver* receiver, bool connect)
{
    // One list serves both directions, so what is connected is also disconnected. An event added
    // here needs an onEvent() overload in the receiver.
    auto& bus = score.signalContainer();
    auto apply = [&]<typename E>() {
        if (connect)
            bus.template connect<E>(receiver);
        else
            bus.template disconnect<E>(receiver);
    };
    apply.template operator()<kv::evt::AnacrusisChanged>();
    apply.template operator()<kv::evt::ModifyBarRangeAllTracks>();
    apply.template operator()<kv::evt::SetBarSection>();
    apply.template operator()<kv::evt::UnsetBarSection>();
    apply.template operator()<kv::evt::RemoveBars>();
    apply.template operator()<kv::evt::AddBars>();
    // Single bars are announced by events of their own.
    apply.template operator()<kv::evt::RemoveBar>();
    apply.template operator()<kv::evt::AddBar>();
}

// Qt menus take a single ampersand as the mark of a shortcut letter, so it is doubled to be shown:
// "Rock & Roll" becomes "Rock && Roll".
QString menuText(const QString& label)
{
    QString text = label;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Undoes menuText(), since the dialog's list is filled from the texts of the menu entries.
QString dialogText(const QString& menuText)
{
    QString text = menuText;
    return text.replace(QLatin1String("&&"), QLatin1String("&"));
}

// The score the view shows: the parent of its active score view, else its document's.
kv::Score* shownScore(const DocumentView* view)
{
    if (!view)
        return nullptr;
    if (const kv::ScoreView* shown = view->activeScoreView())
        return shown->parentScore();
    return view->document() ? view->document()->score() : nullptr;
}

} // namespace

// Window actions and menu may be missing and are checked one by one. The mapper is a child of the
// feature and turns an entry's trigger into goToBar() with the entry's bar index.
SectionFeature::SectionFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | Playing, true),
      m_signalMapper(new QSignalMapper(this))
{
    const FeatureWindow* host = window();
    if (const Ui::KorvalinWindow* form = host ? host->ui() : nullptr) {
        m_previousAction = form->actionPreviousSection;
        m_nextAction = form->actionNextSection;
        m_gotoAction = form->actionGoto;
        m_sectionMenu = form->menuSection;
    }
    connect(m_signalMapper, &QSignalMapper::mappedInt, this, &SectionFeature::goToBar);
    if (m_previousAction)
        connect(m_previousAction, &QAction::triggered, this,
                &SectionFeature::previousSectionTriggered);
    if (m_nextAction)
        connect(m_nextAction, &QAction::triggered, this, &SectionFeature::nextSectionTriggered);
    if (m_gotoAction)
        connect(m_gotoAction, &QAction::triggered, this, &SectionFeature::goToSectionTriggered);
}

SectionFeature::~SectionFeature()
{
    if (m_score)
        disconnectFromScore();
    // The entries are children of the menu: gone with it when the window went first.
    if (m_sectionMenu)
        clearSectionActions();
}

// ---- Labels -----------------------------------------------------------------------------------

int SectionFeature::shownBarNumber(int barIndex, const kv::MasterTrack* master)
{
    return KVBarNumbering::numberOfIndex(master, barIndex);
}

// Letter "A" with text "Intro" gives "[A] Intro"; the letter alone gives "[A]" and the text alone
// "Intro". With neither, the shown bar number stands in, as in "<Bar:5>", so an entry is never
// blank.
QString SectionFeature::sectionLabel(const kv::BarSection& section, int barIndex,
                                     const kv::MasterTrack* master)
{
    const QString letter = QString::fromStdString(section.letter);
    const QString text = QString::fromStdString(section.text);
    QString label;
    if (!letter.isEmpty())
        label = QStringLiteral("[%1]").arg(letter);
    if (!letter.isEmpty() && !text.isEmpty())
        label += QLatin1Char(' ');
    label += text;
    if (label.isEmpty())
        label = tr("<Bar:%1>").arg(shownBarNumber(barIndex, master));
    return label;
}

// ---- Commands ---------------------------------------------------------------------------------

kv::Score* SectionFeature::usableScore() const
{
    // A non-null result also tells the callers that documentView() and its document exist, which
    // is why they use both without a further check.
    if (!isEnabled() || !documentView() || !documentView()->document())
        return nullptr;
    return shownScore(documentView());
}

void SectionFeature::goToBar(int barIndex)
{
    kv::Score* score = usableScore();
    kv::ScoreCursor* cursor = score ? documentView()->scoreCursor() : nullptr;
    if (!cursor)
        return;
    // If the cursor refuses the index, nothing else happens: no notification, no redraw.
    if (!cursor->setBarIndex(barIndex))
        return;
    cursor->firstBeat();
    cursor->notifyMoved(kv::ScoreCursor::FollowFlags);
    documentView()->refreshRenderer(false);
    // The previous and next actions depend on the cursor's bar, so they are worked out again after
    // the move.
    updateUi();
}

void SectionFeature::goToSection(bool forward)
{
    kv::Score* score = usableScore();
    const kv::ScoreCursor* cursor = score ? documentView()->scoreCursor() : nullptr;
    if (!cursor)
        return;
    const kv::MasterBar* reference = nullptr;
    const wyn::Conductor* conductor = documentView()->document()->conductor();
    // During a play the search starts from the bar being played, which may differ from the
    // cursor's bar. The context is a set of flags, hence the bit test.
    if ((context() & Playing) && conductor) {
        int bar = -1;
        int tick = 0;
        conductor->getCurrentPos(bar, tick);
        reference = score->masterTrack() ? score->masterTrack()->masterBar(bar) : nullptr;
    } else {
        reference = cursor->masterBar();
    }
    if (!reference)
        return;
    const kv::MasterBar* target =
        forward ? reference->nextMarkedMasterBar() : reference->previousMarkedMasterBar();
    // With no marked bar in that direction the cursor stays where it is; the search does not wrap
    // round.
    if (target)
        goToBar(target->index());
}

void SectionFeature::previousSectionTriggered()
{
    goToSection(false);
}

void SectionFeature::nextSectionTriggered()
{
    goToSection(true);
}

void SectionFeature::goToSectionTriggered()
{
    kv::Score* score = usableScore();
    const kv::ScoreCursor* cursor = score ? documentView()->scoreCursor() : nullptr;
    if (!cursor || !score->masterTrack())
        return;
    const kv::MasterTrack* master = score->masterTrack();

    GotoDialog dialog(documentView()->window());
    // The map is walked in key order, so the dialog lists the sections by bar. Its list, limits
    // and current bar are all bar numbers, not indices.
    for (auto it = m_sectionActions.cbegin(); it != m_sectionActions.cend(); ++it)
        dialog.addSection(dialogText(it.value()->text()),
                          KVBarNumbering::numberOfIndex(master, it.key()));
    dialog.setMinimum(KVBarNumbering::firstNumber(master));
    dialog.setMaximum(KVBarNumbering::numberOfIndex(master, master->masterBarCount() - 1));
    dialog.setBar(KVBarNumbering::numberOfIndex(master, cursor->barIndex()));
    dialog.restoreState();
    // The score may have gone while the dialog ran.
    if (dialog.exec() == QDialog::Accepted && usableScore() == score)
        goToBar(KVBarNumbering::indexOfNumber(score->masterTrack(), dialog.selectedBar()));
}

// ---- Section menu -----------------------------------------------------------------------------

void SectionFeature::setSectionAction(int barIndex, const QString& label)
{
    QString shown = label;
    if (shown.isEmpty()) {
        shown = tr("<Bar:%1>")
                    .arg(shownBarNumber(barIndex, m_score ? m_score->masterTrack() : nullptr));
    }
    // A bar has at most one entry. Setting its section again changes the text and keeps the menu
    // position and the mapping.
    if (QAction* existing = m_sectionActions.value(barIndex)) {
        existing->setText(menuText(shown));
        return;
    }
    if (!m_sectionMenu)
        return;
    auto* entry = new QAction(menuText(shown), m_sectionMenu);
    entry->setCheckable(false);
    // QSignalMapper::map is overloaded; the version without arguments finds the entry through
    // sender().
    connect(entry, &QAction::triggered, m_signalMapper, qOverload<>(&QSignalMapper::map));
    m_signalMapper->setMapping(entry, barIndex);
    // Finds the entry of the next higher bar. With entries at bars 0, 8 and 16, a new one at 12
    // goes before 16, and one at 20 is appended. The neighbour is read before insert(), which may
    // invalidate the iterator.
    const auto next = m_sectionActions.upperBound(barIndex);
    QAction* before = next != m_sectionActions.end() ? next.value() : nullptr;
    m_sectionActions.insert(barIndex, entry);
    if (before)
        m_sectionMenu->insertAction(before, entry);
    else
        m_sectionMenu->addAction(entry);
}

void SectionFeature::removeSectionAction(int barIndex)
{
    // take() gives null for a bar without an entry, so an unset event for an unlisted bar is
    // harmless.
    QAction* entry = m_sectionActions.take(barIndex);
    if (!entry)
        return;
    m_signalMapper->removeMappings(entry);
    if (m_sectionMenu)
        m_sectionMenu->removeAction(entry);
    delete entry;
}

void SectionFeature::clearSectionActions()
{
    // Each call takes its key out of the map, so the loop asks for the first key anew instead of
    // holding an iterator.
    while (!m_sectionActions.isEmpty())
        removeSectionAction(m_sectionActions.firstKey());
}

void SectionFeature::rebuildSectionActions()
{
    // Cleared first, so a rebuild made now also cancels one still waiting in the event queue.
    m_rebuildPending = false;
    if (!documentView())
        return;
    clearSectionActions();
    const kv::MasterTrack* master = m_score ? m_score->masterTrack() : nullptr;
    if (!master)
        return;
    // Bars are visited in ascending order, so each new entry is simply appended.
    for (int bar = 0; bar < master->masterBarCount(); ++bar) {
        const kv::MasterBar* masterBar = master->masterBar(bar);
        if (masterBar && masterBar->hasSection())
            setSectionAction(bar, sectionLabel(*masterBar->section(), bar, master));
    }
}

// Puts the rebuild off until control returns to the event loop, so the bars are read after the
// call that sent the event has finished. The flag merges requests: five bars removed one after
// another lead to one rebuild.
void SectionFeature::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // By now the feature may be disabled or the view may show another score, so both are
            // checked again. The call is dropped if the feature itself has been destroyed.
            if (m_rebuildPending && following() && shownScore(documentView()) == m_score)
                rebuildSectionActions();
            m_rebuildPending = false;
        },
        Qt::QueuedConnection);
}

void SectionFeature::onSetBarSection(int barIndex, const kv::BarSection* section)
{
    if (!section)
        return;
    setSectionAction(barIndex,
                     sectionLabel(*section, barIndex, m_score ? m_score->masterTrack() : nullptr));
}

// ---- Score events -----------------------------------------------------------------------------

bool SectionFeature::following() const
{
    // The subscription lasts while the feature is disabled, so each event handler asks this before
    // touching the menu.
    return isEnabled() && documentView();
}

void SectionFeature::onEvent(const kv::evt::AnacrusisChanged&)
{
    // Entries without letter or text show a bar number, so more than one label can be out of date
    // after this event.
    if (following())
        rebuildSectionActions();
}

void SectionFeature::onEvent(const kv::evt::ModifyBarRangeAllTracks&)
{
    if (following())
        rebuildSectionActions();
}

void SectionFeature::onEvent(const kv::evt::SetBarSection& event)
{
    // One bar is affected, so its entry alone is added or renamed.
    if (following())
        onSetBarSection(event.bar, event.section);
}

void SectionFeature::onEvent(const kv::evt::UnsetBarSection& event)
{
    if (following())
        removeSectionAction(event.bar);
}

void SectionFeature::onEvent(const kv::evt::AddBar&)
{
    // Entries are keyed by bar index. A bar inserted at index 4 moves a section from 8 to 9, so
    // later keys and mappings are all out of date.
    if (following())
        rebuildSectionActions();
}

void SectionFeature::onEvent(const kv::evt::AddBars&)
{
    if (following())
        rebuildSectionActions();
}

void SectionFeature::onEvent(const kv::evt::RemoveBar&)
{
    // Removal shifts the later indices just as adding does, but here the rebuild is deferred.
    if (following())
        scheduleRebuild();
}

void SectionFeature::onEvent(const kv::evt::RemoveBars&)
{
    if (following())
        scheduleRebuild();
}

// Does not end an earlier subscription: call disconnectFromScore() first, as attachView() does, or
// the previous score keeps sending events here.
void SectionFeature::connectToScore(kv::Score* score)
{
    m_score = score;
    if (m_score)
        forEachFollowedEvent(*m_score, this, true);
}

// The score must still exist at this point, since its signal container is used to unsubscribe. A
// second call finds null and does nothing.
void SectionFeature::disconnectFromScore()
{
    if (m_score)
        forEachFollowedEvent(*m_score, this, false);
    m_score = nullptr;
}

// ---- Views and actions ------------------------------------------------------------------------

void SectionFeature::setActionsEnabled(bool on)
{
    for (QAction* action : {m_previousAction.data(), m_nextAction.data(), m_gotoAction.data()})
        if (action)
            action->setEnabled(on);
}

void SectionFeature::enableActionsFromCursor()
{
    const kv::ScoreCursor* cursor = documentView() ? documentView()->scoreCursor() : nullptr;
    const kv::Score* score = cursor ? cursor->parentScore() : nullptr;
    // First gives the three actions a common state, then narrows previous and next by whether a
    // marked bar lies in that direction. Without a valid bar the common state stands.
    setActionsEnabled(score && score->hasTracks());
    const kv::MasterBar* bar = cursor && cursor->isBarValid() ? cursor->masterBar() : nullptr;
    if (!bar)
        return;
    if (m_previousAction)
        m_previousAction->setEnabled(bar->previousMarkedMasterBar() != nullptr);
    if (m_nextAction)
        m_nextAction->setEnabled(bar->nextMarkedMasterBar() != nullptr);
}

void SectionFeature::updateUi()
{
    if (documentView())
        enableActionsFromCursor();
}

void SectionFeature::setEnabled(bool on)
{
    const FeatureWindow* host = window();
    // Looks only for an active view; whether a previous or next section exists is settled in
    // enableActionsFromCursor().
    setActionsEnabled(on && host && host->activeDocumentView());
}

void SectionFeature::attachView(DocumentView* view)
{
    // The old subscription goes before the new score replaces m_score. The later steps read
    // documentView() rather than the argument, so it must already return the new view.
    disconnectFromScore();
    connectToScore(shownScore(view));
    enableActionsFromCursor();
    const kv::ScoreCursor* cursor = view ? view->scoreCursor() : nullptr;
    if (cursor && cursor->isBarValid())
        rebuildSectionActions();
}

void SectionFeature::detachView(DocumentView*)
{
    // Events are cut off before the menu is emptied, so none can add an entry afterwards.
    disconnectFromScore();
    setActionsEnabled(false);
    clearSectionActions();
}
