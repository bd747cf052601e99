/*
 * Connects the window's view actions to the attached document view and shows that view's state on
 * the actions and on the transport bar buttons. The constructor builds the widgets once;
 * attachView settles the mode and browser check marks before it connects the actions, and
 * detachView cuts the connections again. In between, updateUi rereads the renderer, cursor and
 * score with the actions' signals blocked, so a refresh does not command the view. A track picked
 * in the menu goes to TrackNavigationFeature, while short-name changes arrive as events from the
 * subscribed score.
 */
#include "features/displaymodefeature.h"

#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featureregistry.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"
#include "features/tracknavigationfeature.h"
#include "kv/score.h"
#include "kv/scorecursor.h"
#include "kv/scoreevents.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/trackviewgroup.h"
#include "os/usersettings.h"
#include "renderer/kvrenderer.h"
#include "widgets/custom2imgstatetoolbutton.h"
#include "widgets/skinnedmenustylesheet.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

namespace {

// A track's short name, or its name when it has no short one.
QString trackLabel(const kv::Track* track)
{
    // A null track gives an empty label, so callers can pass on a cursor's track without checking
    // it.
    if (!track)
        return QString();
    const std::string& shortName = track->shortName();
    return QString::fromStdString(shortName.empty() ? track->name() : shortName);
}

// Must stay above the two style strings: they are built from it during static initialization,
// which runs in order of definition within a file.
const QString ButtonImages = QStringLiteral(":/barre_bas/icons/kv6/barre_bas/");

// A single arg() call replaces every %1, so the normal, hover and pressed pictures all get the
// same path prefix.
const QString DisplayModeButtonStyle =
    QStringLiteral("QPushButton { border: none; color: rgb(60,60,60); "
                   "background-image: url(%1mode_aff.png); padding-right: 7px; "
                   "background-repeat:no-repeat; }\n"
                   "QPushButton:hover { border: none; color: rgb(90,90,90); "
                   "background-image: url(%1mode_aff_over.png); }\n"
                   "QPushButton:pressed { border: none; color: rgb(60,60,60); "
                   "background-image: url(%1mode_aff_clicked.png); }")
        .arg(ButtonImages);

// The change-track button's picture has its arrow at the right end: the name stays left of it.
constexpr int ChangeTrackTextLeft = 6;
// Both widths are used twice, as the stylesheet's padding and in the room that setTrackButtonText
// leaves for the name. Change them here so that the two uses keep agreeing.
constexpr int ChangeTrackArrowWidth = 14;
const QString ChangeTrackButtonStyle =
    QStringLiteral("QPushButton { border: none; color: rgb(60,60,60); "
                   "background-image: url(%1bg_piste.png); padding-left: %2px; "
                   "padding-right: %3px; }")
        .arg(ButtonImages)
        .arg(ChangeTrackTextLeft)
        .arg(ChangeTrackArrowWidth);

QWidget* hostTransportBar(const DisplayHost* host)
{
    return host ? host->transportBar() : nullptr;
}

void registerShortcut(DisplayHost* host, QAction* action, const QKeySequence& keys)
{
    // Either pointer may be null: the host when the services carry none, the action when there is
    // no window form.
    if (host && action)
        host->registerShortcut(action, keys, Qt::ApplicationShortcut);
}

void setEnabledIfAny(QAction* action, bool on)
{
    if (action)
        action->setEnabled(on);
}

kv::Score* scoreOf(const DocumentView* view)
{
    return view && view->document() ? view->document()->score() : nullptr;
}

// The score whose tracks the views show: the parent of the active score view.
kv::Score* shownScoreOf(const DocumentView* view)
{
    const kv::ScoreView* shown = view ? view->activeScoreView() : nullptr;
    // Without an active score view the document's own score is used; a null view ends in null on
    // both paths.
    return shown ? shown->parentScore() : scoreOf(view);
}

} // namespace

DisplayModeFeature::DisplayModeFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive | Playing | Loading, true)
{
    // May be null, in which case the buttons are created without a parent and the destructor has
    // to delete them.
    QWidget* bar = hostTransportBar(services.display);

    // The group makes the modes mutually exclusive and is deleted with this feature as its child.
    // The actions themselves still belong to the window.
    m_modeGroup = new QActionGroup(this);
    for (QAction* mode : modeActions())
        m_modeGroup->addAction(mode);

    m_displayModeButton = new QPushButton(bar);
    m_displayModeButton->setStyleSheet(DisplayModeButtonStyle);
    m_displayModeButton->setMinimumSize(38, 20);
    m_displayModeButton->setMaximumSize(38, 20);
    m_displayModeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (QAction* page = action(&Ui::KorvalinWindow::actionViewModePage))
        m_displayModeButton->setIcon(page->icon());
    m_displayModeButton->setFocusPolicy(Qt::NoFocus);
    m_displayModeButton->setObjectName(QStringLiteral("displaymode"));
    // Queued, so the menu's own event loop starts only after the button has finished handling the
    // click, not from inside its mouse handling.
    connect(m_displayModeButton, &QPushButton::clicked, this,
            &DisplayModeFeature::openDisplayModeMenu, Qt::QueuedConnection);

    // The menu has no parent and is owned by the unique_ptr alone. It only lists the window's
    // actions, so deleting it leaves them alive.
    m_displayModeMenu = std::make_unique<QMenu>();
    m_displayModeMenu->setStyleSheet(SkinnedMenuStyleSheet);
    m_displayModeMenu->addActions(modeActions());
    m_displayModeMenu->setFocusPolicy(Qt::NoFocus);

    auto* multitrack = new Custom2ImgStateToolButton(bar);
    if (QAction* multitrackAction = action(&Ui::KorvalinWindow::actionMultitrack))
        multitrack->setDefaultAction(multitrackAction);
    multitrack->setObjectName(QStringLiteral("multitrack"));
    multitrack->setFocusPolicy(Qt::NoFocus);
    multitrack->setClickedPixmap(QPixmap(ButtonImages + "multipiste.png"));
    multitrack->setCheckedOverPixmap(QPixmap(ButtonImages + "multipiste_over.png"));
    multitrack->setCheckedClickedPixmap(QPixmap(ButtonImages + "multipiste_clicked.png"));
    multitrack->setDefaultPixmap(QPixmap(ButtonImages + "monopiste.png"));
    multitrack->setOverPixmap(QPixmap(ButtonImages + "monopiste_over.png"));
    multitrack->setUncheckedClickedPixmap(QPixmap(ButtonImages + "monopiste_clicked.png"));
    m_multitrackButton = multitrack;

    m_changeTrackButton = new QPushButton(bar);
    m_changeTrackButton->setStyleSheet(ChangeTrackButtonStyle);
    m_changeTrackButton->setMinimumSize(100, 25);
    m_changeTrackButton->setMaximumSize(100, 25);
    m_changeTrackButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Hidden until updateChangeTrackButton finds the window in full screen.
    m_changeTrackButton->hide();
    m_changeTrackButton->setFocusPolicy(Qt::NoFocus);
    m_changeTrackButton->setObjectName(QStringLiteral("changetrack"));
    connect(m_changeTrackButton, &QPushButton::clicked, this,
            &DisplayModeFeature::openChangeTrackMenu, Qt::QueuedConnection);

    registerShortcut(services.display, action(&Ui::KorvalinWindow::actionMultitrack),
                     QKeySequence(Qt::Key_F3));
    registerShortcut(services.display, action(&Ui::KorvalinWindow::actionEnableBrowser),
                     QKeySequence(Qt::CTRL | Qt::Key_B));
    registerShortcut(services.display, action(&Ui::KorvalinWindow::actionDesignMode),
                     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));

    // No view is attached yet. attachView enables multitrack again, and design mode as well once
    // the view has a score.
    setEnabledIfAny(action(&Ui::KorvalinWindow::actionMultitrack), false);
    setEnabledIfAny(action(&Ui::KorvalinWindow::actionDesignMode), false);
}

DisplayModeFeature::~DisplayModeFeature()
{
    // The score's signal container must not keep this object as a receiver after it is destroyed.
    unsubscribe();
    // Without a transport bar the buttons have no parent to delete them.
    for (QWidget* button :
         {static_cast<QWidget*>(m_displayModeButton.data()),
          static_cast<QWidget*>(m_changeTrackButton.data()), m_multitrackButton.data()})
        if (button && !button->parent())
            delete button;
}

QAction* DisplayModeFeature::action(FormAction member) const
{
    const FeatureWindow* host = window();
    const Ui::KorvalinWindow* form = host ? host->ui() : nullptr;
    // A FormAction is a pointer to a data member: it names a field of the form, and ->* reads that
    // field from this window's form. The result can be null, so callers check it.
    return form ? form->*member : nullptr;
}

QList<QAction*> DisplayModeFeature::modeActions() const
{
    QList<QAction*> actions;
    // The group, the menu and updateUi all take this order. Actions that are null are left out, so
    // the list can be shorter than five and holds no null entry.
    for (FormAction which :
         {&Ui::KorvalinWindow::actionViewModePage, &Ui::KorvalinWindow::actionViewModePageTwoByCol,
          &Ui::KorvalinWindow::actionViewModeParchment,
          &Ui::KorvalinWindow::actionViewModeVerticalScreen,
          &Ui::KorvalinWindow::actionViewModeHorizontalScreen})
        if (QAction* mode = action(which))
            actions.append(mode);
    return actions;
}

// ---- Views ------------------------------------------------------------------------------------

void DisplayModeFeature::attachView(DocumentView* view)
{
    m_modeGroup->setEnabled(true);
    for (QAction* mode : modeActions())
        mode->setEnabled(true);
    setEnabledIfAny(action(&Ui::KorvalinWindow::actionMultitrack), true);

    if (view) {
        const kv::ScoreCursor* cursor = view->scoreCursor();
        const kv::Track* track = cursor ? cursor->track() : nullptr;
        setTrackButtonText(trackLabel(track));
    }

    // Reads documentView() and not the argument, so it marks a mode only if the base class already
    // answers with a view that has a renderer.
    checkRendererMode();

    // The same store the view writes the switch to.
    const bool browser = boolSetting(QSettings(), QStringLiteral("MiniBrowserEnabled"), true);
    if (QAction* enableBrowser = action(&Ui::KorvalinWindow::actionEnableBrowser)) {
        enableBrowser->setEnabled(true);
        // Showing the stored setting is not a switch made by the user, so toggled() is held back.
        // The renderer gets the value directly below instead.
        const bool wasBlocked = enableBrowser->blockSignals(true);
        enableBrowser->setChecked(browser);
        enableBrowser->blockSignals(wasBlocked);
    }
    if (view && view->renderer())
        view->renderer()->setMiniBrowserEnabled(browser);

    // Connected only now, after the check marks above are set, so that preparing the actions
    // cannot call the new view's slots.
    connectActions(view);
    showCheckedModeIcon();

    if (kv::Score* score = scoreOf(view)) {
        // Drops the score followed so far, so that one score at most is subscribed and attaching
        // the same one again does not register this object twice.
        unsubscribe();
        score->signalContainer().connect<kv::evt::TrackShortNameChanged>(this);
        m_subscribedScore = score;
        m_subscribedDocument = view->document();
        setEnabledIfAny(action(&Ui::KorvalinWindow::actionDesignMode), true);
    }
}

void DisplayModeFeature::detachView(DocumentView* view)
{
    m_modeGroup->setEnabled(false);
    for (QAction* mode : modeActions())
        mode->setEnabled(false);
    for (FormAction which :
         {&Ui::KorvalinWindow::actionMultitrack, &Ui::KorvalinWindow::actionDesignMode,
          &Ui::KorvalinWindow::actionEnableBrowser})
        setEnabledIfAny(action(which), false);
    disconnectActions(view);
    unsubscribe();
}

void DisplayModeFeature::unsubscribe()
{
    // The guarded pointer turns null when the document is deleted, and the document may also hold
    // another score by now. In both cases the stored score pointer is only compared or dropped,
    // not dereferenced.
    if (m_subscribedScore && m_subscribedDocument &&
        m_subscribedDocument->score() == m_subscribedScore)
        m_subscribedScore->signalContainer().disconnect<kv::evt::TrackShortNameChanged>(this);
    m_subscribedScore = nullptr;
    m_subscribedDocument = nullptr;
}

void DisplayModeFeature::connectActions(DocumentView* view)
{
    if (!view)
        return;
    const struct
    {
        FormAction which;
        void (DocumentView::*slot)();
    } modes[] = {
        {&Ui::KorvalinWindow::actionViewModePage, &DocumentView::setPageMode},
        {&Ui::KorvalinWindow::actionViewModePageTwoByCol, &DocumentView::setPageModeTwoByColumn},
        {&Ui::KorvalinWindow::actionViewModeParchment, &DocumentView::setParchmentMode},
        {&Ui::KorvalinWindow::actionViewModeVerticalScreen, &DocumentView::setVerticalScreenMode},
        {&Ui::KorvalinWindow::actionViewModeHorizontalScreen,
         &DocumentView::setHorizontalScreenMode},
    };
    // triggered() comes from a user's choice or trigger(), not from setChecked(), so
    // checkRendererMode can mark a mode without sending it back to the view.
    for (const auto& mode : modes)
        if (QAction* a = action(mode.which))
            connect(a, &QAction::triggered, view, mode.slot);
    const struct
    {
        FormAction which;
        void (DocumentView::*slot)(bool);
    } switches[] = {
        {&Ui::KorvalinWindow::actionEnableBrowser, &DocumentView::setMiniBrowserEnabled},
        {&Ui::KorvalinWindow::actionMultitrack, &DocumentView::setMultitrack},
        {&Ui::KorvalinWindow::actionDesignMode, &DocumentView::setDesignMode},
    };
    // toggled() also fires when code changes the check mark, and it passes the new state on to the
    // slot. That is why attachView and updateUi block signals around setChecked() on these
    // actions.
    for (const auto& toggle : switches)
        if (QAction* a = action(toggle.which))
            connect(a, &QAction::toggled, view, toggle.slot);
}

void DisplayModeFeature::disconnectActions(DocumentView* view)
{
    if (!view)
        return;
    // Has to name every action of the two tables in connectActions. One left out would keep
    // driving a detached view, and would be connected twice when that view is attached again. Only
    // connections to this view are cut; those to menus and buttons stay.
    for (FormAction which :
         {&Ui::KorvalinWindow::actionViewModePage, &Ui::KorvalinWindow::actionViewModePageTwoByCol,
          &Ui::KorvalinWindow::actionViewModeParchment,
          &Ui::KorvalinWindow::actionViewModeVerticalScreen,
          &Ui::KorvalinWindow::actionViewModeHorizontalScreen,
          &Ui::KorvalinWindow::actionEnableBrowser, &Ui::KorvalinWindow::actionMultitrack,
          &Ui::KorvalinWindow::actionDesignMode})
        if (QAction* a = action(which))
            a->disconnect(view);
}

// ---- Refresh ----------------------------------------------------------------------------------

void DisplayModeFeature::checkRendererMode()
{
    const DocumentView* view = documentView();
    const KVRenderer* renderer = view ? view->renderer() : nullptr;
    if (!renderer)
        return;
    // Page mode is the fallback for a display mode that the switch does not list.
    FormAction which = &Ui::KorvalinWindow::actionViewModePage;
    switch (renderer->displayMode()) {
    case PageDisplay:
        // Both page actions share one display mode and differ in the column count: 2 selects the
        // two-by-column action, while 1 or 3 selects the plain page action.
        which = renderer->pageColumnCount() == 2 ? &Ui::KorvalinWindow::actionViewModePageTwoByCol
                                                 : &Ui::KorvalinWindow::actionViewModePage;
        break;
    case ParchmentDisplay:
        which = &Ui::KorvalinWindow::actionViewModeParchment;
        break;
    case HorizontalScreenDisplay:
        which = &Ui::KorvalinWindow::actionViewModeHorizontalScreen;
        break;
    case VerticalScreenDisplay:
        which = &Ui::KorvalinWindow::actionViewModeVerticalScreen;
        break;
    }
    if (QAction* mode = action(which))
        mode->setChecked(true);
}

void DisplayModeFeature::showCheckedModeIcon()
{
    if (!m_displayModeButton)
        return;
    // With no mode checked the button keeps the icon it had.
    for (QAction* mode : modeActions())
        if (mode->isChecked())
            m_displayModeButton->setIcon(mode->icon());
}

void DisplayModeFeature::updateUi()
{
    DocumentView* view = documentView();
    if (!isEnabled() || !view || !view->renderer())
        return;

    const QList<QAction*> modes = modeActions();
    // Remembers each action's earlier blocked state, at the same index as in modes, so that the
    // loop below restores it and does not unblock an action that someone else had blocked.
    // Blocking also hides the moment when no mode is checked.
    QList<bool> blocked;
    for (QAction* mode : modes)
        blocked.append(mode->blockSignals(true));
    // The group refuses to uncheck its checked action: leave it exclusive only while checking.
    m_modeGroup->setExclusive(false);
    for (QAction* mode : modes)
        mode->setChecked(false);
    m_modeGroup->setExclusive(true);
    checkRendererMode();
    for (int i = 0; i < modes.size(); ++i)
        modes[i]->blockSignals(blocked[i]);

    showCheckedModeIcon();

    kv::Score* score = scoreOf(view);
    const kv::ScoreCursor* cursor = view->scoreCursor();
    QAction* multitrack = action(&Ui::KorvalinWindow::actionMultitrack);
    // Multitrack can be switched only while the cursor's track is visible in view 0, the one that
    // counts as multitrack below. A missing view or track group disables it; without a valid
    // cursor track its enabled state is left alone.
    if (multitrack && score && cursor && cursor->isTrackValid()) {
        const kv::ScoreView* full = score->views().count() > 0 ? score->views().view(0) : nullptr;
        const kv::TrackViewGroup* group =
            full ? full->trackViewGroupOfTrack(cursor->trackIndex()) : nullptr;
        multitrack->setEnabled(group && group->isVisible());
    }
    if (multitrack) {
        const bool wasBlocked = multitrack->blockSignals(true);
        // Index 0 checks the action; another index, such as 2, unchecks it.
        multitrack->setChecked(view->displayedViewIndex() == 0);
        multitrack->blockSignals(wasBlocked);
    }
    if (QAction* design = action(&Ui::KorvalinWindow::actionDesignMode)) {
        const bool wasBlocked = design->blockSignals(true);
        design->setChecked((view->renderer()->renderFlags() & RenderDesignMode) != 0);
        design->blockSignals(wasBlocked);
    }

    // The && binds tighter than ?:, so track() is called only for a valid cursor. Otherwise the
    // button keeps its last name.
    if (const kv::Track* track = cursor && cursor->isTrackValid() ? cursor->track() : nullptr)
        setTrackButtonText(trackLabel(track));
    // Comes after the name is set, because a score without tracks has to end with a blank button.
    updateChangeTrackButton();
}

void DisplayModeFeature::setEnabled(bool on)
{
    // Without a view the modes stay as they are, so a call with `on` true cannot enable commands
    // that have nothing to act on. The multitrack, browser and design-mode switches are not
    // touched here.
    if (!documentView())
        return;
    for (QAction* mode : modeActions())
        mode->setEnabled(on);
}

// ---- Change-track button ----------------------------------------------------------------------

void DisplayModeFeature::setTrackButtonText(const QString& text)
{
    if (!m_changeTrackButton)
        return;
    // A name longer than the button is shortened; the tool tip gives it whole.
    const int room =
        m_changeTrackButton->maximumWidth() - ChangeTrackTextLeft - ChangeTrackArrowWidth;
    // The room is 100 - 6 - 14 = 80 pixels: a name up to 80 wide stays whole, and a wider one ends
    // in an ellipsis.
    m_changeTrackButton->setText(
        m_changeTrackButton->fontMetrics().elidedText(text, Qt::ElideRight, room));
    m_changeTrackButton->setToolTip(text);
}

void DisplayModeFeature::updateChangeTrackButton()
{
    if (!m_changeTrackButton)
        return;
    const FeatureWindow* host = window();
    if (!host || !host->isWindowFullScreen()) {
        m_changeTrackButton->hide();
        return;
    }
    const kv::Score* score = scoreOf(documentView());
    // In full screen without a score the button keeps its present visibility and text.
    if (!score)
        return;
    m_changeTrackButton->show();
    if (score->trackCount() > 0) {
        m_changeTrackButton->setEnabled(true);
    } else {
        m_changeTrackButton->setEnabled(false);
        setTrackButtonText(QString());
    }
}

void DisplayModeFeature::onEvent(const kv::evt::TrackShortNameChanged& event)
{
    // A null short name is read as an empty one, and both lead to the lookup below.
    QString text = event.shortName ? QString::fromStdString(*event.shortName) : QString();
    // A short name taken away leaves the track's name.
    if (text.isEmpty() && m_subscribedScore)
        text = trackLabel(m_subscribedScore->track(event.track));
    setTrackButtonText(text);
}

std::unique_ptr<QMenu> DisplayModeFeature::makeChangeTrackMenu() const
{
    const DocumentView* view = documentView();
    const kv::Score* score = shownScoreOf(view);
    // A null view gives a null score, so beyond this check the view can be dereferenced.
    if (!score)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    const kv::ScoreCursor* cursor = view->scoreCursor();
    // -1 matches no index, so without a valid cursor track no entry is checked.
    const int current = cursor && cursor->isTrackValid() ? cursor->trackIndex() : -1;
    const int count = score->trackCount();
    for (int i = 0; i < count; ++i) {
        const kv::Track* track = score->track(i);
        const QString name = trackLabel(track);
        // The name is appended after arg() has run, so a track name that contains "%1" is shown
        // unchanged.
        QAction* entry =
            menu->addAction(count > 1 ? QStringLiteral("%1. ").arg(i + 1) + name : name);
        // The data is the zero-based index that jumpToTrack receives, one less than the number
        // shown: the entry "3. " holds 2.
        entry->setData(i);
        if (i == current) {
            entry->setCheckable(true);
            entry->setChecked(true);
        }
    }
    return menu;
}

// ---- Menus ------------------------------------------------------------------------------------

void DisplayModeFeature::openDisplayModeMenu()
{
    if (!documentView() || !m_displayModeButton)
        return;
    const QPoint topLeft = m_displayModeButton->mapToGlobal(QPoint(0, 0));
    // With the button's top at y = 700, its height 20 and a menu 120 high, the menu starts at 700
    // + 20 - 120 = 600 and ends at 720, level with the button. The result of exec() is not needed,
    // since the chosen action's triggered() already reaches the view.
    m_displayModeMenu->exec(QPoint(topLeft.x(), topLeft.y() + m_displayModeButton->height() -
                                                    m_displayModeMenu->sizeHint().height()));
}

void DisplayModeFeature::openChangeTrackMenu()
{
    if (!documentView() || !m_changeTrackButton)
        return;
    std::unique_ptr<QMenu> menu = makeChangeTrackMenu();
    if (!menu)
        return;
    // Blocks until the menu closes and answers null when it is dismissed. The chosen action
    // belongs to the menu, so the menu has to live until its data has been read.
    QAction* chosen = menu->exec(m_changeTrackButton->mapToGlobal(QPoint(0, 0)));
    if (!chosen)
        return;
    DisplayHost* host = services().display;
    FeatureRegistry* registry = host ? host->windowFeatures() : nullptr;
    // If the host, the registry or the navigation feature is missing, the choice has no effect and
    // the cursor stays on its track.
    if (TrackNavigationFeature* navigation =
            registry ? registry->feature<TrackNavigationFeature>() : nullptr)
        navigation->jumpToTrack(chosen->data().toInt());
}
