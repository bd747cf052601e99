/*
 * Runs the main window: it builds the menus, document tabs, transport bar and tracks panel, shows
 * or hides them by context, and looks after closing, placement and dropped files. initialize must
 * come before the window is used, and many methods return early while the objects it makes are
 * null. m_views holds the open views and m_activeView the one that the panels and the focus
 * follow. Position and size are kept in QSettings, while the maximized and full-screen flags are
 * kept in the property register. A close that is not refused saves the state first, then closes
 * the views, clears the features and emits closed.
 */
#include "app/korvalinwindow.h"

#include "app/droppedfiles.h"
#include "app/korvalin.h"
#include "app/korvalinmainframeform.h"
#include "app/windowplacement.h"
#include "audio/audiolayer.h"
#include "document/document.h"
#include "document/documentview.h"
#include "featurekit/featurecontext.h"
#include "featurekit/korvalinwindowform.h"
#include "features/fullscreenfeature.h"
#include "features/openfilefeature.h"
#include "kv/core.h"
#include "online/libraryendpoints.h"
#include "os/usersettings.h"
#include "playback/keyboardcontroller.h"
#include "playback/trackscontroler.h"
#include "playback/tracksscrollbarstylesheet.h"
#include "utils/properties/register.h"
#include "widgets/custom2imgstatetoolbutton.h"
#include "widgets/customstatusbar.h"
#include "widgets/messagepresenter.h"
#include "widgets/tabbar.h"
#include "widgets/tabbarframe.h"
#include "widgets/tabwidget.h"
#include "widgets/topbarwidget.h"
#include "widgets/transportbar.h"
#include "widgets/waitingwidget.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMoveEvent>
#include <QProcess>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QStackedLayout>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const std::string WindowGroup = "/ui/window/";

// For "maximized" the result is "/ui/window//maximized".
std::string windowPropertyPath(const QString& name)
{
    // The group ends with a slash and another one joins the name: the stored paths carry a
    // doubled slash, and existing registers hold them that way.
    return WindowGroup + "/" + name.toStdString();
}

} // namespace

// One application object fills several roles here, and the window itself serves the features as
// host, display and file opener. app may be null: the message presenter is then null too, and
// methods that need the application test for it.
KorvalinWindow::KorvalinWindow(Korvalin* app)
    : m_app(app), m_documents(app), m_application(app),
      m_registry(FeatureServices{.host = this,
                                 .documents = app,
                                 .display = this,
                                 .openFile = this,
                                 .application = app,
                                 .messages = app ? &app->messages() : nullptr})
{
    setWindowIcon(QIcon());
}

// Null without an application, so callers test the result before they register anything.
ShortcutsHandler* KorvalinWindow::shortcuts() const
{
    return m_app ? m_app->shortcutsHandler() : nullptr;
}

MessagePresenter& KorvalinWindow::messages() const
{
    return m_documents ? m_documents->messages() : MessagePresenter::none();
}

KorvalinWindow::~KorvalinWindow()
{
    // The close sequence ends a running assistant; a window destroyed without it kills it here.
    delete m_assistantProcess;
    // The tracks panel lets go of the active score before the views and their documents go.
    if (m_tracksControler)
        m_tracksControler->setDocumentView(nullptr);
    // The views go while the window's widgets still exist: the features that follow a view
    // detach from it then, touching nothing that is already gone.
    const QList<DocumentView*> views = m_views;
    // The list and the active view are emptied before the views are deleted from the copy, so code
    // that runs during the deletion finds no half-destroyed view through these members.
    m_views.clear();
    m_activeView = nullptr;
    qDeleteAll(views);
    if (m_ui)
        saveWindowGeometry();
    // The full-screen feature hands its escape key back to the window it was given as it goes:
    // it goes while that window is whole. The other features go with the window's children.
    delete findChild<FullScreenFeature*>(QString(), Qt::FindDirectChildrenOnly);
}

// A false argument does not take back an earlier request to close without saving. The close itself
// goes through closeEvent, which can still refuse it when the user cancels.
void KorvalinWindow::closeWindow(bool withoutSaving)
{
    if (withoutSaving)
        setCloseWithoutSaving(true);
    close();
}

// ---- Set-up ------------------------------------------------------------------------------------

void KorvalinWindow::initialize()
{
    // The order of the steps below matters. The form comes first because the language menu, the
    // central area, the keyboard controller and wireActions use its actions; the tab widget and
    // the tracks panel must exist before buildCentralArea places them.
    m_ui = std::make_unique<Ui::KorvalinWindow>();
    m_ui->setupUi(this);

    buildLanguageMenu();

    setWindowModified(false);
    setWindowTitle(QStringLiteral("Plenora Player"));
    setAcceptDrops(true);

    // The tab widget is not placed as a whole: buildCentralArea puts its tab bar into the top bar
    // and its page stack into the document area. It has no parent here and belongs to the
    // unique_ptr.
    m_tabWidget = std::make_unique<TabWidget>();
    m_tabWidget->setHost(this);
    m_tabWidget->setStyleSheet(QStringLiteral("QTabWidget::tab-bar {alignment: left;}"));
    connect(m_tabWidget.get(), &TabWidget::currentChanged, this,
            qOverload<int>(&KorvalinWindow::changeActiveDocumentView));
    connect(m_tabWidget->tabBar(), &TabBar::tabCloseRequested, this,
            &KorvalinWindow::closeDocumentView);
    connect(m_tabWidget.get(), &TabWidget::playbackStopRequested, this,
            &KorvalinWindow::stopPlayback);
    connect(m_tabWidget.get(), &TabWidget::documentsPageRequested, this,
            &KorvalinWindow::showDocumentsPage);

    m_tracksControler = new TracksControler(this);
    m_tracksControler->setParent(this);
    m_tracksControler->setSoundBankShopAddress(
        LibraryEndpoints::url(LibraryEndpoints::SoundBankShop).toString());
    // From here on the panel follows the active view through this signal. The destructor passes it
    // null directly to make it let go.
    connect(this, &KorvalinWindow::activeDocumentViewChanged, m_tracksControler,
            &TracksControler::setDocumentView);

    buildCentralArea();

    m_keyboardController =
        new KeyboardController(this, {m_ui->actionInstrumentPanel, m_ui->actionToolsScales});
    m_waitingWidget = new WaitingWidget(this);
    // While it spins, the score core library repaints it during long work.
    connect(m_waitingWidget, &WaitingWidget::runningChanged, m_waitingWidget,
            [widget = m_waitingWidget](bool running) {
                // The null on stopping takes the idle widget away from the library again.
                kv::Core::instance().setWaitingWidget(running ? widget : nullptr);
            });

    wireActions();

    // If there is no first page, or it is not a DocumentView, the cast gives null and the window
    // starts without an active view.
    changeActiveDocumentView(qobject_cast<DocumentView*>(m_tabWidget->widget(0)));

    m_documentListGroup = new QActionGroup(this);
    m_documentListGroup->setExclusive(true);
    connect(m_documentListGroup, &QActionGroup::triggered, this,
            &KorvalinWindow::activeDocumentChangedFromMenu);

    // Set last, because applying a context touches the widgets and actions made above.
    setContext(DocumentActive);
}

void KorvalinWindow::buildLanguageMenu()
{
    // The group is made before the folder is looked for, so the pointer is valid even when there
    // are no translations.
    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    const QDir folder(QStringLiteral("Data/Translations"));
    if (!folder.exists())
        return;
    const QString current = m_app ? m_app->language() : QString();
    const QFileInfoList entries = folder.entryInfoList(
        {QStringLiteral("*.qm")}, QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        // The last five characters of the file name without its suffix are the locale code:
        // "name_fr_FR.qm" gives "fr_FR". Translation files must end that way to be listed.
        const QString code = entry.completeBaseName().right(5);
        const QLocale locale(code);
        // QLocale turns a code it does not know into the C locale, so such files get no menu
        // entry.
        if (locale.language() == QLocale::C)
            continue;
        auto* action = new QAction(
            QStringLiteral("%1 (%2)").arg(QLocale::languageToString(locale.language()),
                                          QLocale::territoryToString(locale.territory())),
            this);
        action->setCheckable(true);
        // For "fr_FR" the object name becomes "actionLang_fr_FR", which keeps the code with the
        // action; the visible text is "French (France)".
        action->setObjectName(QStringLiteral("actionLang_") + code);
        m_languageGroup->addAction(action);
        m_ui->menuLanguage->addAction(action);
        // setChecked does not emit triggered, so marking the current language does not load it.
        action->setChecked(current == code);
        connect(action, &QAction::triggered, this, &KorvalinWindow::loadTranslation);
    }
}

// Turns the form's placeholders into the working central area. It expects m_ui, m_tabWidget and
// m_tracksControler to exist.
void KorvalinWindow::buildCentralArea()
{
    // The frame has no parent until setCentralWidget takes it over at the end.
    auto* mainFrame = new QWidget;
    m_mainFrameUi = std::make_unique<Ui::KorvalinMainFrame>();
    m_mainFrameUi->setupUi(mainFrame);
    Ui::KorvalinMainFrame& frame = *m_mainFrameUi;
    frame.widgetDocument->setHost(this);
    // A widget can hold one layout, so the form's own must go before the stacked layout can be
    // installed. The nested widgetDocument_layout is deleted with it, which is why both pointers
    // are cleared.
    delete frame.widgetDocument->layout();
    frame.horizontalLayout_6 = nullptr;
    frame.widgetDocument_layout = nullptr;

    m_documentsPage = new QWidget;
    m_documentsPage->setObjectName(QStringLiteral("documentsPage"));
    m_documentsLayout = new QVBoxLayout(m_documentsPage);
    m_documentsLayout->setContentsMargins(0, 0, 0, 0);
    m_documentsLayout->setSpacing(0);
    m_documentsLayout->addSpacing(1);
    m_documentsLayout->addLayout(m_tabWidget->pageStack());
    m_pages = new QStackedLayout(frame.widgetDocument);
    setCurrentPage(m_documentsPage);

    // The scroll bar rules are added to the sheet the form has set; assigning them alone would
    // drop the frame's colour and borders.
    frame.widgetDocument->setStyleSheet(frame.widgetDocument->styleSheet() +
                                        tracksScrollBarStyleSheet);

    frame.widgetDocument->installEventFilter(this);
    // eventFilter passes the events of these four actions on to the features.
    for (QAction* action : {m_ui->actionSoundRewind, m_ui->actionSoundFastForward,
                            m_ui->actionSoundGoToFirst, m_ui->actionSoundGoToLast})
        action->installEventFilter(this);

    // Deleting the tab widget deletes its three pages too, so all four pointers are cleared. The
    // form's retranslateUi uses them and must not be called after this point.
    delete frame.tabBar_documents;
    frame.tabBar_documents = nullptr;
    frame.tab = frame.tab_2 = frame.tab_3 = nullptr;
    // Aligned to the bottom, the tabs sit directly on the document area below the bar.
    frame.horizontalLayout_4->addWidget(m_tabWidget->tabBar(), 0, Qt::AlignBottom);

    m_fullscreenButton = new Custom2ImgStateToolButton(nullptr);
    m_fullscreenButton->setObjectName(QStringLiteral("FullscreenButton"));
    // With a default action the button triggers the full-screen action and shows its checked
    // state, so menu and button stay in step.
    m_fullscreenButton->setDefaultAction(m_ui->actionFull_Screen);
    const QString images = QStringLiteral(":/top/icons/kv6/top/");
    // Hovering and pressing share a picture in each state, so the six setters use four images.
    m_fullscreenButton->setDefaultPixmap(QPixmap(images + "full_screen_off.png"));
    m_fullscreenButton->setOverPixmap(QPixmap(images + "full_screen_offover.png"));
    m_fullscreenButton->setUncheckedClickedPixmap(QPixmap(images + "full_screen_offover.png"));
    m_fullscreenButton->setClickedPixmap(QPixmap(images + "full_screen_on.png"));
    m_fullscreenButton->setCheckedOverPixmap(QPixmap(images + "full_screen_onover.png"));
    m_fullscreenButton->setCheckedClickedPixmap(QPixmap(images + "full_screen_onover.png"));
    frame.horizontalLayout_4->addSpacing(5);
    frame.horizontalLayout_4->addWidget(m_fullscreenButton, 0);
    frame.horizontalLayout_4->addSpacing(5);

    QWidget* panel = m_tracksControler->mainWidget();
    frame.widget_globalView_layout->addWidget(panel, 0);
    panel->setStyleSheet(panel->styleSheet() + tracksScrollBarStyleSheet);

    // QMainWindow deletes its former central widget when it gets a new one, so the form's pointer
    // to it is cleared next.
    setCentralWidget(mainFrame);
    m_ui->centralwidget = nullptr;
}

void KorvalinWindow::wireActions()
{
    Ui::KorvalinWindow& ui = *m_ui;
    for (QMenu* menu : {ui.menuFile, ui.menuView, ui.menuSound, ui.menuWindow, ui.menuHelp}) {
        connect(menu, &QMenu::aboutToShow, this, &KorvalinWindow::menuAboutToShow);
        connect(menu, &QMenu::aboutToHide, this, &KorvalinWindow::menuAboutToHide);
    }

    // The open-file feature is inserted after the window is set up: it is looked up when the
    // command comes.
    connect(ui.actionFileOpen, &QAction::triggered, this, [this] {
        if (OpenFileFeature* openFile = feature<OpenFileFeature>())
            openFile->openDocument();
    });
    connect(ui.actionFileClose, &QAction::triggered, this,
            &KorvalinWindow::closeCurrentDocumentView);
    connect(ui.actionFileQuit, &QAction::triggered, this, &QWidget::close);
    // A later registration of an action replaces the earlier one, so the second key wins.
    if (ShortcutsHandler* handler = shortcuts()) {
        // The application context lets these keys work while another window of the program has the
        // focus. Without a handler, nothing is registered here.
        handler->registerAction(ui.actionFileOpen, QKeySequence(QKeySequence::Open),
                                Qt::ApplicationShortcut);
        handler->registerAction(ui.actionFileClose, QKeySequence(Qt::CTRL | Qt::Key_F4),
                                Qt::ApplicationShortcut);
        // Close therefore ends up on Ctrl+W, and Quit below on Ctrl+Q.
        handler->registerAction(ui.actionFileClose, QKeySequence(Qt::CTRL | Qt::Key_W),
                                Qt::ApplicationShortcut);
        handler->registerAction(ui.actionFileQuit, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F4),
                                Qt::ApplicationShortcut);
        handler->registerAction(ui.actionFileQuit, QKeySequence(Qt::CTRL | Qt::Key_Q),
                                Qt::ApplicationShortcut);
    }

    connect(ui.actionAssociate_to_Plenora_weblinks, &QAction::triggered, this,
            &KorvalinWindow::associateToPlenoraWeblinks);

    const bool smooth = boolSetting(QSettings(), QStringLiteral("View/SmoothScrolling"), false);
    ui.actionSmooth->setEnabled(true);
    ui.actionSmooth->setChecked(smooth);
    // Checking the action above does not emit triggered, so the stored setting is handed to the
    // views directly. It is set on the class and not on one view.
    DocumentView::setSmoothScrolling(smooth);
    connect(ui.actionSmooth, &QAction::triggered, this, &KorvalinWindow::enableSmoothScrolling);

    connect(ui.actionWindowNextTab, &QAction::triggered, this,
            &KorvalinWindow::activateNextDocumentView);
    connect(ui.actionWindowPreviousTab, &QAction::triggered, this,
            &KorvalinWindow::activatePreviousDocumentView);

    // The entries are added in the order in which the menu shows them.
    ui.menuHelp->addAction(ui.actionHelp);
    ui.menuHelp->addSeparator();
    ui.menuHelp->addAction(ui.actionLaunchUpdater);
    ui.menuHelp->addSeparator();
    ui.menuHelp->addSeparator();
    auto* licence = new QAction(tr("Licence Agreement..."), this);
    licence->setObjectName(QStringLiteral("actionLicenceAgreement"));
    ui.menuHelp->addAction(licence);
    ui.menuHelp->addAction(ui.actionHelpAbout);
    connect(ui.actionHelp, &QAction::triggered, this, &KorvalinWindow::openHelp);
    connect(licence, &QAction::triggered, this, &KorvalinWindow::showLicenceAgreement);
    // This takes the entry out of the menu bar; the menu object itself stays.
    ui.menubar->removeAction(ui.menu_BUG_REPORT->menuAction());

    if (ShortcutsHandler* handler = shortcuts()) {
        handler->registerAction(ui.actionWindowNextTab, QKeySequence(Qt::CTRL | Qt::Key_Tab),
                                Qt::ApplicationShortcut);
        handler->registerAction(ui.actionWindowPreviousTab,
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                Qt::ApplicationShortcut);
        handler->registerAction(ui.actionPreferences, QKeySequence(Qt::Key_F12),
                                Qt::ApplicationShortcut);
        handler->registerAction(ui.actionFileScoreInfo, QKeySequence(Qt::Key_F5),
                                Qt::ApplicationShortcut);
    }
}

// Null until initialize has built the central area; the accessors for the top bar layout and the
// transport bar behave the same way.
CustomStatusBar* KorvalinWindow::customStatusBar() const
{
    return m_mainFrameUi ? m_mainFrameUi->customStatusBar : nullptr;
}

// ---- Features ----------------------------------------------------------------------------------

QBoxLayout* KorvalinWindow::topBarLayout() const
{
    return m_mainFrameUi ? m_mainFrameUi->horizontalLayout_4 : nullptr;
}

// The context goes to the registry. The window's own widgets are adapted in applyContext.
void KorvalinWindow::setContext(int context)
{
    m_registry.setContext(context);
}

void KorvalinWindow::attachFeaturesToActiveView()
{
    m_registry.attachFeaturesToActiveView();
}

// The library page hides the tracks panel and the transport bar and turns Close off. In the other
// contexts the panel shows when there is an active view and the user has not reduced it, and Close
// is on in DocumentActive and Playing; in Loading it is off.
void KorvalinWindow::applyContext(int context)
{
    if (!m_ui)
        return;
    TransportBar* transportBar = m_mainFrameUi->widget_documentToolbar;
    if (context == LibraryShown) {
        setTracksPanelVisible(false);
        m_ui->actionReduceTracksView->setEnabled(false);
        // isHidden reports the bar's own hidden flag. isVisible would be false for any child of a
        // window not yet shown, and the bar would then miss its hide call and appear together with
        // the window.
        if (!transportBar->isHidden())
            transportBar->hide();
        m_ui->actionFileClose->setEnabled(false);
        return;
    }
    // In full screen the panel is left as enterFullScreenLayout set it.
    if (!isFullScreen())
        setTracksPanelVisible(m_activeView && !m_ui->actionReduceTracksView->isChecked());
    if (m_activeView) {
        if (transportBar->isHidden())
            transportBar->show();
        // The view gets the focus first, then its renderer if it has one, so the renderer ends up
        // with the keyboard.
        m_activeView->setFocus(Qt::OtherFocusReason);
        focusActiveRenderer();
    }
    // Closing a playing score stops it first (closeCurrentDocumentView).
    m_ui->actionFileClose->setEnabled(context == DocumentActive || context == Playing);
}

void KorvalinWindow::focusActiveRenderer()
{
    if (m_activeView && m_activeView->renderer())
        m_activeView->renderer()->setFocus(Qt::OtherFocusReason);
}

QObject* KorvalinWindow::activeRenderer() const
{
    return m_activeView ? m_activeView->renderer() : nullptr;
}

bool KorvalinWindow::isTransportAction(QObject* watched) const
{
    if (!m_ui || !watched)
        return false;
    return watched == m_ui->actionSoundRewind || watched == m_ui->actionSoundFastForward ||
           watched == m_ui->actionSoundGoToFirst || watched == m_ui->actionSoundGoToLast;
}

void KorvalinWindow::clearCurrentBarMessages()
{
    m_barErrors.clear();
    m_barWarnings.clear();
}

void KorvalinWindow::updateUi(bool immediately)
{
    m_registry.updateUi(immediately);
}

void KorvalinWindow::updateUi()
{
    updateUi(false);
}

void KorvalinWindow::delayedUpdateUi()
{
    m_registry.delayedUpdateUi();
}

// For the transport actions and the active view's renderer, the registry's answer decides: true
// stops the event there. Everything else takes the normal way of the main window.
bool KorvalinWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (isTransportAction(watched) || (m_activeView && watched == activeRenderer()))
        return m_registry.filterEvent(watched, event);
    return QMainWindow::eventFilter(watched, event);
}

// Calls show or hide when the panel's state differs from the wanted one, and does nothing before
// the panel exists.
void KorvalinWindow::setTracksPanelVisible(bool visible)
{
    if (!m_tracksControler)
        return;
    if (visible && !m_tracksControler->isVisible())
        m_tracksControler->show();
    else if (!visible && m_tracksControler->isVisible())
        m_tracksControler->hide();
}

QWidget* KorvalinWindow::transportBar() const
{
    return m_mainFrameUi ? m_mainFrameUi->widget_documentToolbar : nullptr;
}

// Without an application there is no handler, and the request is dropped silently.
void KorvalinWindow::registerShortcut(QAction* action, const QKeySequence& keys,
                                      Qt::ShortcutContext context)
{
    if (ShortcutsHandler* handler = shortcuts())
        handler->registerAction(action, keys, context);
}

void KorvalinWindow::unregisterShortcut(QAction* action)
{
    if (ShortcutsHandler* handler = shortcuts())
        handler->unregisterAction(action);
}

// The action is checked while the panel is reduced, hence the negation.
void KorvalinWindow::applyReduceTracksView()
{
    if (!m_ui)
        return;
    setTracksPanelVisible(!m_ui->actionReduceTracksView->isChecked());
}

// ---- Loading -----------------------------------------------------------------------------------

void KorvalinWindow::showWaitingWidget(const QString& text)
{
    // Pairs with hideWaitingWidget: each loading that shows the widget has to hide it too, or the
    // window stays in the Loading context.
    setContext(Loading);
    if (m_waitingWidget)
        m_waitingWidget->start(text);
}

void KorvalinWindow::hideWaitingWidget()
{
    if (m_waitingWidget)
        m_waitingWidget->stop();
    // The context becomes DocumentActive whatever it was before the loading began.
    setContext(DocumentActive);
}

// ---- Closing -----------------------------------------------------------------------------------

bool KorvalinWindow::saveForClosing(Document* document)
{
    // A false result makes askToSaveModifiedDocuments give up, so a document that could not be
    // saved keeps the window open.
    if (document->save())
        return true;
    messages().information(this, QStringLiteral("Korvalin"),
                           tr("Saving is not available in this version of Plenora "
                              "Player. Choose Discard to close the document."));
    return false;
}

// True means that the window may close. Any answer but Save or Discard cancels at once, and so
// does a failed save. Earlier answers are not undone: with Save, Discard and Cancel for three
// documents, the first has already been saved when the close is refused.
bool KorvalinWindow::askToSaveModifiedDocuments()
{
    // The questions run an event loop, so the method walks a copy that a change to m_views cannot
    // upset.
    const auto views = m_views;
    for (DocumentView* view : views) {
        Document* document = view->document();
        if (!document || !document->isModified())
            continue;
        const auto answer = messages().question(
            this, QStringLiteral("Korvalin"),
            tr("Document \"%1\" has been modified.\nDo you want to save modifications?")
                .arg(modifiedDocumentName(*document)),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer == QMessageBox::Save) {
            if (!saveForClosing(document))
                return false;
            // Reached after a successful save, so a discarded document is not added to the recent
            // files here.
            if (m_app)
                m_app->pushRecentFile(document->fullFileName());
        } else if (answer != QMessageBox::Discard) {
            return false;
        }
    }
    return true;
}

void KorvalinWindow::stopAudioOutput()
{
    // Whatever plays (a score, the jingle, a preview) stops before a view goes; the output keeps
    // no feeder of a document about to be deleted. Without an audio layer nothing plays.
    if (AudioLayer* audio = m_app ? m_app->audioLayer() : nullptr) {
        audio->stop(true);
        audio->setFeeder(nullptr, nullptr);
    }
    // Every open document leaves playback mode, not just the active one, and does so after the
    // output has stopped.
    for (DocumentView* view : std::as_const(m_views)) {
        if (view->document())
            view->document()->leavePlaybackMode();
    }
}

void KorvalinWindow::removeTemporaryFiles()
{
    const QString path = m_app ? m_app->tempPath() : QString();
    // An empty path must stop here: QDir takes it for the current directory, and the loop below
    // would delete the files there.
    if (path.isEmpty())
        return;
    QDir folder(path);
    if (!folder.exists())
        return;
    const QFileInfoList files =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files)
        QFile::remove(QDir::cleanPath(file.absoluteFilePath()));
    // rmdir removes an empty folder and nothing else. The loop deletes files and leaves subfolders
    // alone, so a folder that has any stays.
    folder.rmdir(folder.absolutePath());
}

void KorvalinWindow::closeEvent(QCloseEvent* event)
{
    // The flag is set while the user is asked about unsaved documents, and taken back if the close
    // is refused. Up to that point nothing has been torn down, so the window goes on as before.
    m_closing = true;
    if (!m_closeWithoutSaving && !askToSaveModifiedDocuments()) {
        m_closing = false;
        event->ignore();
        return;
    }
    // Nothing opens in a closing window: what waits is dropped, and a score loading meanwhile
    // gets no tab.
    m_closed = true;
    if (OpenFileFeature* openFile = feature<OpenFileFeature>())
        openFile->stopOpening();
    // This and the recent files are saved while the views are still open; the loop below closes
    // them.
    saveOpenedFiles();
    if (m_app)
        m_app->saveRecentFiles();
    if (m_keyboardController)
        m_keyboardController->storePosition();
    removeTemporaryFiles();

    // Starts the closing at the first tab, or with no active view if that page is not a
    // DocumentView.
    if (m_tabWidget)
        changeActiveDocumentView(qobject_cast<DocumentView*>(m_tabWidget->widget(0)));
    m_closingAll = true;
    // Each round must take the closed view out of m_views or change the active one, or the loop
    // would not end. The audio is stopped again before each document closes, so the output holds
    // no feeder from it. m_closingAll marks the whole run.
    while (m_activeView && m_views.contains(m_activeView)) {
        stopAudioOutput();
        closeViewDocument(m_activeView);
    }
    m_closingAll = false;

    // The features are cleared after the views have gone, so they still exist while the documents
    // close.
    m_registry.clear();
    const auto docks = findChildren<QDockWidget*>();
    // Without arguments, disconnect cuts all connections from the dock's signals, so hiding the
    // docks together with the window calls no slot.
    for (QDockWidget* dock : docks)
        dock->disconnect();
    // The window is still in its last state here, so the flags and the position are those the user
    // left.
    saveWindowGeometry();

    if (m_assistantProcess) {
        if (m_assistantProcess->state() != QProcess::NotRunning) {
            // The assistant is asked to quit and gets up to three seconds; deleting a QProcess
            // that still runs kills it.
            m_assistantProcess->terminate();
            m_assistantProcess->waitForFinished(3000);
        }
        delete m_assistantProcess;
        m_assistantProcess = nullptr;
    }
    QMainWindow::closeEvent(event);
    // Emitted last, when everything above is done. The application records it, and its start-up
    // sequence then neither shows the window again nor starts anything more for it.
    emit closed();
}

// ---- Window properties and geometry ------------------------------------------------------------

bool KorvalinWindow::readWindowBoolProperty(const QString& name, bool defaultValue)
{
    // Reading has a side effect: a missing property is created with the default value and saved,
    // so it is in the register from the first read on.
    auto& reg = utils::properties::_Register::getInstance();
    const std::string path = windowPropertyPath(name);
    if (!reg.propertyExists(path)) {
        reg.addGroup(WindowGroup, utils::properties::_Register::UserScope);
        reg.writeBool(this, path, defaultValue, utils::properties::_Register::UserScope);
        reg.save();
    }
    // Starting from the default keeps that value as the answer if the read sets nothing.
    bool value = defaultValue;
    reg.readBool(path, value);
    return value;
}

int KorvalinWindow::readWindowIntProperty(const QString& name, int defaultValue)
{
    // Works like readWindowBoolProperty, including the write of a missing value.
    auto& reg = utils::properties::_Register::getInstance();
    const std::string path = windowPropertyPath(name);
    if (!reg.propertyExists(path)) {
        reg.addGroup(WindowGroup, utils::properties::_Register::UserScope);
        reg.writeInt(this, path, defaultValue, utils::properties::_Register::UserScope);
        reg.save();
    }
    int value = defaultValue;
    reg.readInt(path, value);
    return value;
}

void KorvalinWindow::writeWindowBoolProperty(const QString& name, bool value)
{
    // Each write saves the register at once, so saveWindowGeometry, which writes two flags, saves
    // it twice.
    auto& reg = utils::properties::_Register::getInstance();
    reg.addGroup(WindowGroup, utils::properties::_Register::UserScope);
    reg.writeBool(this, windowPropertyPath(name), value, utils::properties::_Register::UserScope);
    reg.save();
}

void KorvalinWindow::loadWindowProperties()
{
    if (!m_ui)
        return;
    if (readWindowBoolProperty(QStringLiteral("isFullscreen"), false)) {
        // The normal geometry is restored before the full-screen action is checked, and a stored
        // maximized flag is not looked at in this case.
        restoreWindowGeometry();
        m_ui->actionFull_Screen->setChecked(true);
        return;
    }
    const bool maximized = readWindowBoolProperty(QStringLiteral("maximized"), false);
    restoreWindowGeometry();
    // Maximizing comes after the normal geometry is set, so the window has a size to return to.
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized | Qt::WindowActive);
}

// Chooses between three placements: the whole free area on a first start, maximized when the
// stored size does not fit the primary screen, and the stored place otherwise. With a free area of
// 1920x1040, a stored 2000x900 is too wide and maximizes the window, while 1200x800 is placed as
// stored, as far as the screens allow.
void KorvalinWindow::restoreWindowGeometry()
{
    const QSettings settings;
    const QPoint position =
        settings.value(QStringLiteral("MainWindow/Position"), QPoint(50, 50)).toPoint();
    QSize size = settings.value(QStringLiteral("MainWindow/Size"), QSize(800, 600)).toSize();
    if (!size.isValid() || size.isEmpty())
        size = QSize(800, 600); // not a size: stored by hand or damaged
    // Without a primary screen the free area is empty, and both checks against it below are
    // skipped.
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect available = primary ? primary->availableGeometry() : QRect();
    // The first start has no placement of its own: the window, frame included, takes the
    // screen's free area.
    if (!available.isEmpty() && !settings.contains(QStringLiteral("MainWindow/Position")) &&
        !settings.contains(QStringLiteral("MainWindow/Size"))) {
        // With known margins of 8, 31, 8 and 8 (left, top, right, bottom), a free area of
        // 1920x1040 gives a client size of 1904x1001. Before the first show the margins are null,
        // so the full area is taken and frameMayHaveChanged corrects it once the frame is there.
        placeFrame(available.topLeft(),
                   available.size().shrunkBy(m_frameMargins).expandedTo(QSize(1, 1)));
        return;
    }
    if (!available.isEmpty() &&
        (size.width() > available.width() || size.height() > available.height())) {
        setWindowState(windowState() | Qt::WindowMaximized | Qt::WindowActive);
        return;
    }
    QList<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    placeFrame(placeOnScreens(position, size, screens, available), size);
}

// The position is that of the frame, but the size is that of the client area without the frame;
// saveWindowGeometry stores the same pair.
void KorvalinWindow::placeFrame(const QPoint& frameTopLeft, const QSize& size)
{
    // The fitting period starts before the window is moved, so the move and resize events caused
    // below fall within it.
    fitFrameSoon();
    // A shown window may be between states (just out of full screen, its frame not back yet):
    // its client area is placed by the frame it has in the normal state.
    if (isVisible() && !m_frameMargins.isNull()) {
        // setGeometry works on the client area: a frame at (50, 50) with a left margin of 8 and a
        // top margin of 31 puts the client at (58, 81).
        setGeometry(
            QRect(frameTopLeft + QPoint(m_frameMargins.left(), m_frameMargins.top()), size));
        return;
    }
    // Before the window is shown, move places the frame (the window manager adds it around).
    move(frameTopLeft);
    resize(size);
}

// For FrameFitMs milliseconds from now, frameMayHaveChanged may correct the window's place;
// afterwards it leaves moves and sizes alone.
void KorvalinWindow::fitFrameSoon()
{
    m_fitFrameUntil = QDeadlineTimer(FrameFitMs);
}

// Called after each show, move, resize and state change. It measures the frame, and during the
// fitting period moves the window so that the frame lies within the free area of its screen.
void KorvalinWindow::frameMayHaveChanged()
{
    // A hidden, minimized, maximized or full-screen window does not show the frame of the normal
    // state, so nothing is measured.
    if (!isVisible() ||
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // QRect's right and bottom lie one less than position plus size, which cancels out in a
    // difference: a frame from x 0 with width 816 ends at 815, a client from 8 with width 800 ends
    // at 807, and the margin is 8.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    // Without a frame from a window manager there is nothing to fit: the window was placed whole.
    if (margins.isNull())
        return;
    // Remembered even after the fitting period, because placeFrame and restoreWindowGeometry use
    // the margins later.
    m_frameMargins = margins;
    if (m_fitFrameUntil.hasExpired())
        return;
    // The centre of the frame decides which screen counts; if it lies on none, the primary screen
    // is used.
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect fitted = fitFrameIntoArea(frame, screen->availableGeometry());
    if (fitted == frame) {
        // Framed and in place: later sizes are the user's (or the program's) own.
        m_fitFrameUntil = QDeadlineTimer(0);
        return;
    }
    // The fitted rectangle includes the frame, so the margins come off again. The change sends new
    // move and resize events that lead back here; the run that finds the frame in place ends the
    // period, and otherwise the deadline does.
    setGeometry(fitted.marginsRemoved(margins));
}

void KorvalinWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A spontaneous show comes from the window system, for example after minimizing, and must not
    // start a new fitting period that would move the user's window.
    if (!event->spontaneous())
        fitFrameSoon();
    frameMayHaveChanged();
}

void KorvalinWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    frameMayHaveChanged();
}

void KorvalinWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    frameMayHaveChanged();
}

void KorvalinWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A window back in its normal state has its frame again, so the margins can be measured.
    if (event->type() == QEvent::WindowStateChange)
        frameMayHaveChanged();
}

void KorvalinWindow::saveWindowGeometry()
{
    writeWindowBoolProperty(QStringLiteral("maximized"), isMaximized());
    writeWindowBoolProperty(QStringLiteral("isFullscreen"), isFullScreen());
    // A maximized or full-screen window leaves the stored position and size untouched, so the last
    // normal ones remain for the next start.
    if (isFullScreen() || isMaximized())
        return;
    QSettings settings;
    // pos counts from the frame and geometry from the client area, which is the pair placeFrame
    // expects.
    settings.setValue(QStringLiteral("MainWindow/Position"), pos());
    settings.setValue(QStringLiteral("MainWindow/Size"), geometry().size());
}

void KorvalinWindow::toggleFullScreen()
{
    if (!m_ui)
        return;
    // Both layout calls test the current state, and the state flips between them, so one of them
    // acts on each toggle: the first when entering full screen, the second when leaving it.
    enterFullScreenLayout();
    setWindowState(windowState() ^ Qt::WindowFullScreen);
    leaveFullScreenLayout();
}

void KorvalinWindow::enterFullScreenLayout()
{
    if (isFullScreen())
        return;
    // Must be written before the state changes: leaveFullScreenLayout reads the values back
    // through restoreWindowGeometry.
    QSettings settings;
    settings.setValue(QStringLiteral("MainWindow/Position"), pos());
    settings.setValue(QStringLiteral("MainWindow/Size"), size());
    menuBar()->hide();
    customStatusBar()->hide();
    // A reduced panel is hidden already.
    if (!m_ui->actionReduceTracksView->isChecked())
        setTracksPanelVisible(false);
    const auto bars = findChildren<QToolBar*>();
    for (QToolBar* bar : bars)
        bar->hide();
    for (DocumentView* view : std::as_const(m_views))
        view->setScrollBarsVisible(false);
}

void KorvalinWindow::leaveFullScreenLayout()
{
    if (isFullScreen())
        return;
    menuBar()->show();
    // The library page has neither status bar nor tracks panel below it.
    const bool documentsShown = currentPage() == m_documentsPage;
    if (documentsShown)
        customStatusBar()->show();
    if (documentsShown && !m_ui->actionReduceTracksView->isChecked() && m_activeView)
        setTracksPanelVisible(true);
    // All tool bars are shown again below, whichever were hidden before, so the action is checked
    // to match.
    m_ui->actionToolBar->setChecked(true);
    const auto bars = findChildren<QToolBar*>();
    for (QToolBar* bar : bars)
        bar->show();
    for (DocumentView* view : std::as_const(m_views))
        view->setScrollBarsVisible(true);
    // Runs after the bars are back, and takes the position and size stored on entering full
    // screen.
    restoreWindowGeometry();
}

// ---- Drag and drop -----------------------------------------------------------------------------

void KorvalinWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the URLs are looked at here: walking dropped folders waits for the drop.
    const Qt::DropAction action = fileDropAction(event->possibleActions());
    // IgnoreAction means that none of the actions the drag source offers suits a file drop, so the
    // drag is refused.
    if (action != Qt::IgnoreAction && carriesLocalFiles(event->mimeData())) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
}

void KorvalinWindow::dropEvent(QDropEvent* event)
{
    const Qt::DropAction action = fileDropAction(event->possibleActions());
    // Without the open-file feature nobody could take the files, so the drop is refused rather
    // than accepted and lost.
    if (!feature<OpenFileFeature>() || !event->mimeData() || action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    handleDroppedUrls(event->mimeData()->urls());
}

// Sorts the drop into sound banks and scores and hands each kind to the open-file feature. Scores
// alone are opened and banks alone are installed. When both come together the user is told to
// install the banks separately, and the scores still open.
void KorvalinWindow::handleDroppedUrls(const QList<QUrl>& urls)
{
    OpenFileFeature* openFile = feature<OpenFileFeature>();
    if (!openFile)
        return;
    // A drop that was cut short is still processed with what was collected; the log gets a
    // warning.
    const DroppedFiles dropped = collectDroppedFiles(urls);
    if (dropped.truncated)
        qWarning("Drop: the dropped folders hold more than can be taken; the rest is left out");
    if (dropped.banks.isEmpty() && dropped.scores.isEmpty()) {
        // Only empty folders: there is nothing to look at.
        const auto folders = std::count_if(urls.begin(), urls.end(), [](const QUrl& url) {
            return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir();
        });
        // If nothing usable came and no folder was among the items, as with a single file of
        // another kind, nothing happens and no message appears.
        if (folders > 0)
            messages().information(this, tr("Open document"),
                                   folders == 1 ? tr("The dropped folder is empty.")
                                                : tr("The dropped folders are empty."));
    } else if (dropped.banks.isEmpty()) {
        openFile->openDroppedFiles(dropped.scores);
    } else if (dropped.scores.isEmpty()) {
        openFile->installSoundBankFile(dropped.banks);
    } else {
        messages().information(
            this, tr("Notification"),
            tr("It seems you have dropped some soundbank file (.kvbank) with score files. "
               "Please, install bank files separately."),
            QMessageBox::Ok);
        openFile->openDroppedFiles(dropped.scores);
    }
}
