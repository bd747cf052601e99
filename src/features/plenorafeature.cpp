/*
 * Ties the online library page to the main window. The buttons and the search field ask the window
 * for a context, and contextChanged() then shows or hides the page through setPlnViewVisible().
 * The page is built the first time it is shown, and the library view inside it only after the
 * waiting state has painted, so m_view can still be null and is tested before use. Fetched scores
 * go on to the window's OpenFileFeature, which opens them in its own queue.
 */
#include "features/plenorafeature.h"

#include "document/document.h"
#include "document/documenthost.h"
#include "document/documentview.h"
#include "featurekit/applicationhost.h"
#include "featurekit/featureregistry.h"
#include "featurekit/featurewindow.h"
#include "features/displayhost.h"
#include "features/openfilefeature.h"
#include "features/openfilehost.h"
#include "online/launchupdaterfeature.h"
#include "online/librarypane.h"
#include "online/libraryviewloader.h"
#include "widgets/customstatusbar.h"
#include "widgets/libraryloadingpage.h"
#include "widgets/plenorahomebutton.h"
#include "widgets/plenorasearchwidget.h"
#include "widgets/tabwidget.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>

#include <algorithm>

namespace {

// Looks the feature up at the time of the call instead of keeping a pointer. The result is null
// without a host or a registry, so callers test it.
template <typename T>
T* windowFeature(DisplayHost* host)
{
    FeatureRegistry* registry = host ? host->windowFeatures() : nullptr;
    return registry ? registry->feature<T>() : nullptr;
}

} // namespace

PlenoraFeature::PlenoraFeature(const FeatureServices& services)
    : KillerFeature(services, DocumentActive, true)
{
    FeatureWindow* host = window();

    m_modeAction = new QAction(this);
    m_modeAction->setObjectName(QStringLiteral("actionLibraryControlsMode"));
    if (host)
        host->registerShortcut(m_modeAction, QKeySequence(Qt::CTRL | Qt::Key_F12),
                               Qt::ApplicationShortcut);
    connect(m_modeAction, &QAction::triggered, this, &PlenoraFeature::swicthProtoMode,
            Qt::UniqueConnection);

    // Created without a parent: the top bar's layout gives it one when it is inserted below, and
    // the destructor deletes it if that never happened.
    m_tabButton = new QPushButton(QString());
    m_tabButton->setObjectName(QStringLiteral("libraryTabButton"));
    m_tabButton->setFixedSize(42, 42);
    m_tabButton->setCheckable(true);
    m_tabButton->setChecked(false);
    m_tabButton->setToolTip(tr("Browse the Plenora library."));
    // One arg() call fills both places of %1, giving UniversButton.png for the normal state and
    // UniversButton_checked.png for the checked one.
    m_tabButton->setStyleSheet(
        QStringLiteral("QPushButton{  border : none;  background-image : "
                       "url(:/icons/Plenora/%1.png);} QPushButton:pressed {  margin-left:1px;  "
                       "margin-top:1px; } QPushButton:checked {  background-image : "
                       "url(:/icons/Plenora/%1_checked.png); }")
            .arg(QStringLiteral("UniversButton")));
    // toggled also fires on setChecked(), so setPlnViewVisible() has to block this button's
    // signals while it updates the state. The home button is connected through clicked, which
    // setChecked() does not emit.
    connect(m_tabButton, &QPushButton::toggled, this, &PlenoraFeature::plnTabChecked);

    m_buttonHolder = new QWidget;
    m_buttonHolder->setObjectName(QStringLiteral("libraryButtonHolder"));
    m_buttonHolder->setFixedSize(195, 33);
    m_homeButton = new PlenoraHomeButton(m_buttonHolder);
    m_homeButton->setObjectName(QStringLiteral("libraryHomeButton"));
    m_homeButton->setChecked(context() == LibraryShown);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(10);
    column->addWidget(m_homeButton);
    auto* row = new QHBoxLayout(m_buttonHolder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addLayout(column);
    row->addSpacing(5);
    connect(m_homeButton, &QPushButton::clicked, this, &PlenoraFeature::plnTabChecked);
    connect(m_homeButton, &PlenoraHomeButton::reloadPlnPageRequested, this, [this] {
        if (m_view)
            m_view->reload();
    });

    m_searchField = new PlenoraSearchWidget;
    m_searchField->setObjectName(QStringLiteral("librarySearchField"));

    // The tab button and the search field sit beside the library's tab when the cycle shows
    // them.
    if (QBoxLayout* bar = host ? host->topBarLayout() : nullptr) {
        // Clamped so that the index exists in a short bar: with five items the controls land at 2,
        // 3 and 4, with an empty bar at 0, 1 and 2.
        const int at = std::min(2, bar->count());
        bar->insertWidget(at, m_buttonHolder);
        bar->insertWidget(at + 1, m_tabButton);
        bar->insertWidget(at + 2, m_searchField);
    }
    // Maximum makes the size hint the upper limit of the width, so the bar cannot stretch the
    // control; the vertical policy stays as it was.
    m_homeButton->setSizePolicy(QSizePolicy::Maximum, m_homeButton->sizePolicy().verticalPolicy());
    m_searchField->setSizePolicy(QSizePolicy::Maximum,
                                 m_searchField->sizePolicy().verticalPolicy());
    connect(m_searchField, &PlenoraSearchWidget::goSearch, this, &PlenoraFeature::searchRequest);

    // The starting state shows the home button alone, the same combination as the third row of the
    // table in swicthProtoMode().
    m_pageShown = false;
    m_tabButton->hide();
    m_homeButton->show();
    m_searchField->hide();
    m_buttonHolder->setVisible(true);
    if (host && m_buttonHolder->window())
        m_buttonHolder->window()->update();
}

PlenoraFeature::~PlenoraFeature()
{
    // The page and the controls outside the window's tree belong to nobody but the feature.
    if (m_page && !m_page->parent())
        delete m_page;
    // The casts give the braced list a single element type, which the loop needs. A control that
    // has a parent is left to it, since deleting it here too would destroy it twice.
    for (QWidget* control :
         {static_cast<QWidget*>(m_buttonHolder), static_cast<QWidget*>(m_tabButton),
          static_cast<QWidget*>(m_searchField)}) {
        if (control && !control->parent())
            delete control;
    }
}

LibraryPane* PlenoraFeature::libraryView() const
{
    return m_view;
}

// Builds the page without a parent. When the library is unavailable the page is a plain label and
// m_pageLayout is not set, so makeLibraryView() has nothing to do.
void PlenoraFeature::makePage()
{
    if (!LibraryViewLoader::isAvailable()) {
        auto* label = new QLabel(tr("The online library is not available in this version."));
        label->setObjectName(QStringLiteral("libraryPage"));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("#libraryPage {background-color: #616362; color: "
                                            "#e0e0e0; font-size: 15px;}"));
        m_page = label;
        return;
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("libraryPage"));
    m_pageLayout = new QStackedLayout(page);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    // The view goes under the waiting state and renders there until its first page is loaded.
    m_pageLayout->setStackingMode(QStackedLayout::StackAll);
    m_loadingPage = new LibraryLoadingPage;
    m_pageLayout->addWidget(m_loadingPage);
    // Queued: the engine starts once the frame with the waiting state is out.
    connect(m_loadingPage, &LibraryLoadingPage::firstPainted, this,
            &PlenoraFeature::makeLibraryView, Qt::QueuedConnection);
    m_page = page;
}

// Runs once the waiting state has painted. The first test makes a repeated call harmless: a second
// view is not created over an existing one.
void PlenoraFeature::makeLibraryView()
{
    if (m_view || !m_page || !m_pageLayout)
        return;
    QString error;
    LibraryPane* view = LibraryViewLoader::makeView(this, m_page, &error);
    if (!view) {
        // The waiting state gives way to the reason (the rest of the window works as before).
        auto* notice = new QLabel(tr("The online library cannot be shown: %1").arg(error));
        notice->setObjectName(QStringLiteral("libraryError"));
        // The reason is inserted into the text as it comes, so plain text keeps markup characters
        // in it from being interpreted.
        notice->setTextFormat(Qt::PlainText);
        notice->setAlignment(Qt::AlignCenter);
        notice->setWordWrap(true);
        notice->setStyleSheet(QStringLiteral("#libraryError {background-color: #616362; color: "
                                             "#e0e0e0; font-size: 15px;}"));
        m_pageLayout->addWidget(notice);
        m_pageLayout->setCurrentWidget(notice);
        if (m_loadingPage) {
            m_pageLayout->removeWidget(m_loadingPage);
            m_loadingPage->deleteLater();
        }
        return;
    }
    view->setObjectName(QStringLiteral("libraryView"));
    m_view = view;
    // Index 0 puts the view beneath the waiting page, and raise() restores that order after
    // show(). Both stay visible because the layout stacks all its widgets.
    m_pageLayout->insertWidget(0, view);
    view->show();
    if (m_loadingPage)
        m_loadingPage->raise();
    // Connected before any score page is requested below, so that the home button's progress and
    // libraryViewLoaded() follow that load from its start.
    connect(view, &LibraryPane::loadStarted, m_homeButton, &PlenoraHomeButton::startLoading);
    connect(view, &LibraryPane::loadProgress, m_homeButton,
            &PlenoraHomeButton::setProgressBarValue);
    connect(view, &LibraryPane::loadFinished, m_homeButton, &PlenoraHomeButton::finishLoading);
    connect(view, &LibraryPane::loadFinished, this, &PlenoraFeature::libraryViewLoaded);
    // A link that arrived before the view existed was only remembered by openWeblink(); it is
    // opened now.
    if (!m_lastWeblink.isEmpty())
        view->openScorePage(m_lastWeblink);
}

// Uncovers the view when the first real load ends. A successful load of a "data" page keeps the
// waiting state, while a successful "https" page or a failed load of either kind removes it.
void PlenoraFeature::libraryViewLoaded(bool ok)
{
    // The view's own loading notice (a page of data) may not be drawn yet when its load ends:
    // the waiting state covers the view until a page of the library is there, or until a load
    // failed (the view then shows its error page).
    if (!m_view || (ok && m_view->pageUrl().scheme() == QLatin1String("data")))
        return;
    // The cover is taken away only once, so later loads need not come here.
    disconnect(m_view, &LibraryPane::loadFinished, this, &PlenoraFeature::libraryViewLoaded);
    if (!m_loadingPage)
        return;
    m_pageLayout->removeWidget(m_loadingPage);
    delete m_loadingPage;
    m_pageLayout->setCurrentWidget(m_view);
}

// Brings the buttons, the tab bar and the current page in line with `visible`. It does not set the
// context itself: it carries out what contextChanged() decided.
void PlenoraFeature::setPlnViewVisible(bool visible)
{
    if (m_homeButton) {
        const QSignalBlocker block(m_homeButton);
        m_homeButton->setChecked(visible);
    }
    if (m_tabButton && m_tabButton->isChecked() != visible) {
        // Unblocked, the change would reach plnTabChecked() through toggled and ask for another
        // context in the middle of this one.
        const QSignalBlocker block(m_tabButton);
        m_tabButton->setChecked(visible);
    }
    FeatureWindow* host = window();
    if (!host)
        return;
    if (!visible) {
        if (m_view)
            m_view->audioPreviewStop(QString());
        host->setCurrentPage(host->documentsPage());
        return;
    }
    if (!m_page)
        makePage();
    if (TabWidget* tabs = host->tabWidget()) {
        // The tabs' own request to stop playback is blocked with their other signals.
        if (context() == Playing)
            host->stopPlayback();
        // Read before the tab bar is changed below, for plnTabChecked() to select this tab again
        // when the user leaves the library.
        m_rememberedTab = tabs->currentIndex();
        const QSignalBlocker block(tabs);
        tabs->setCurrentIndex(-1);
    }
    host->setCurrentPage(m_page);
    // An empty search loads nothing: the page shown stays.
    if (m_view)
        m_view->goSearch(QString());
}

void PlenoraFeature::contextChanged(int newContext)
{
    // m_pageShown still holds the state before this change, so a preview stops whenever the
    // context changes while the library is on screen, even if the page stays.
    if (m_pageShown && m_view)
        m_view->audioPreviewStop(QString());
    FeatureWindow* host = window();
    if (m_homeButton)
        m_homeButton->setCloseButtonVisible(host && host->documentViewCount() > 0);
    // A load started from the library keeps the page up: LibraryShown followed by Loading leaves
    // it shown, while DocumentActive followed by Loading does not show it.
    m_pageShown =
        newContext == LibraryShown || (newContext == Loading && m_previousContext == LibraryShown);
    if (CustomStatusBar* bar = host ? host->customStatusBar() : nullptr)
        bar->setVisible(!m_pageShown);
    setPlnViewVisible(m_pageShown);
    // Stored last, because the test above needs the context that came before this one.
    m_previousContext = newContext;
}

void PlenoraFeature::UpdatePLNButton()
{
    if (m_homeButton)
        m_homeButton->repaintInner();
}

void PlenoraFeature::plnTabChecked(bool checked)
{
    FeatureWindow* host = window();
    if (!host)
        return;
    if (checked) {
        host->setContext(LibraryShown);
        return;
    }
    host->setContext(DocumentActive);
    // -1 means that no tab was remembered, so the tab bar is left as it is.
    if (m_rememberedTab != -1) {
        if (TabWidget* tabs = host->tabWidget())
            tabs->setCurrentIndex(m_rememberedTab);
    }
}

void PlenoraFeature::searchRequest(const QString& text)
{
    // The page is asked for before the search, because showing it issues an empty search of its
    // own; the user's text should come after that one.
    if (FeatureWindow* host = window())
        host->setContext(LibraryShown);
    if (m_view)
        m_view->goSearch(text);
}

void PlenoraFeature::swicthProtoMode()
{
    // Tab button, home button, search field.
    static constexpr bool modes[5][3] = {
        {true, false, false}, {true, false, true}, {false, true, false},
        {false, true, true},  {true, true, true},
    };
    // Shows the current row, then moves on and wraps: at counter 4 all three controls appear, and
    // (4 + 1) % 5 returns to row 0.
    const bool* mode = modes[m_modeCounter];
    if (m_tabButton)
        m_tabButton->setVisible(mode[0]);
    if (m_homeButton)
        m_homeButton->setVisible(mode[1]);
    if (m_searchField)
        m_searchField->setVisible(mode[2]);
    m_modeCounter = (m_modeCounter + 1) % 5;
}

// The id is kept even when a view exists, and the signal is emitted whether or not a page could be
// opened yet.
void PlenoraFeature::openWeblink(const QString& id)
{
    m_lastWeblink = id;
    if (m_view)
        m_view->openScorePage(id);
    emit weblinkOpened(id);
}

// False without a view: nothing is fetched then.
bool PlenoraFeature::openLibraryScore(int id)
{
    return m_view && m_view->fetchLibraryScore(id);
}

QList<Document*> PlenoraFeature::openDocuments() const
{
    QList<Document*> documents;
    const OpenFileHost* host = services().openFile;
    for (int i = 0; host && i < host->documentViewCount(); ++i) {
        const DocumentView* view = host->documentView(i);
        // A missing view still adds a null entry, so that positions in the list match the indexes
        // showDocumentTab() takes. Callers must expect nulls.
        documents << (view ? view->document() : nullptr);
    }
    return documents;
}

void PlenoraFeature::showDocumentTab(int index)
{
    if (OpenFileHost* host = services().openFile)
        host->activateDocumentView(index);
}

// Hands the bytes to the open queue, so `opened` may be called later, after earlier requests.
// Without the open-file feature it is called at once with null, so that the caller still gets an
// answer.
void PlenoraFeature::loadLibraryScore(const QByteArray& file, int resourceId,
                                      std::function<void(Document*)> opened)
{
    OpenFileFeature* loader = windowFeature<OpenFileFeature>(services().display);
    if (loader)
        loader->openLibraryScore(file, tr("Plenora document"), resourceId, std::move(opened));
    else if (opened)
        opened(nullptr);
}

// Returns true only after the user has been told about the limit, so the caller need not show a
// notice. Without the open-file feature nothing is refused.
bool PlenoraFeature::refusesAnotherDocument()
{
    const OpenFileFeature* files = windowFeature<OpenFileFeature>(services().display);
    if (!files || !files->isMaxOpenedDocumentsReached())
        return false;
    files->tellLinkLimitReached();
    return true;
}

AudioLayer* PlenoraFeature::audioOutput() const
{
    const DocumentHost* host = services().documents;
    return host ? host->audioOutput() : nullptr;
}

MessagePresenter& PlenoraFeature::messages() const
{
    return KillerFeature::messages();
}

QString PlenoraFeature::languageCode() const
{
    const ApplicationHost* application = services().application;
    return application ? application->languageCode() : QString();
}

void PlenoraFeature::launchUpdater()
{
    LaunchUpdaterFeature* updater = windowFeature<LaunchUpdaterFeature>(services().display);
    // Either sign of an update is enough: this window's own check state or the class-wide
    // updatesFound(). With neither, the call does nothing.
    if (updater && (updater->checkState() == LaunchUpdaterFeature::UpdatesAvailable ||
                    LaunchUpdaterFeature::updatesFound()))
        updater->launchZEDirizod();
}
