// Pages, document views, tab names and the Window menu's list of open documents.
#include "app/korvalin.h"
#include "app/korvalinmainframeform.h"
#include "app/korvalinwindow.h"
#include "document/document.h"
#include "document/documentnaming.h"
#include "document/documentview.h"
#include "featurekit/featurecontext.h"
#include "featurekit/korvalinwindowform.h"
#include "features/openfilefeature.h"
#include "features/plenorafeature.h"
#include "kv/commandstack.h"
#include "kv/core.h"
#include "kv/score.h"
#include "kv/track.h"
#include "os/usersettings.h"
#include "playback/trackscontroler.h"
#include "playback/transportfeature.h"
#include "renderer/kvrenderer.h"
#include "widgets/messagepresenter.h"
#include "widgets/tabbar.h"
#include "widgets/tabbarframe.h"
#include "widgets/tabwidget.h"
#include "widgets/transportbar.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QStackedLayout>
#include <QTextStream>

#include <limits>

namespace {

// The file names of the older native formats, shown with the legacy display settings.
bool isLegacyFileName(const QString& name)
{
    // The case is ignored, so "Song.KV4" counts as legacy; the name must end with the extension,
    // so "song.kv4.bak" doesn't.
    for (const char* extension : {".kvo", ".kv3", ".kv4", ".kv5"})
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    return false;
}

// Writes "ACTIVE DOCUMENT SET TO : <score identity>" to the command-stack log.
void logActiveDocument(const kv::Score* score)
{
    QFile* log = kv::Core::instanceExists() ? kv::Core::instance().logCommandStackFile() : nullptr;
    if (!log)
        return;
    QTextStream stream(log);
    // The identity is the score's address written as a signed number, 0 for a null score. It tells
    // scores apart within one run only.
    stream << "ACTIVE DOCUMENT SET TO : " << qint64(reinterpret_cast<qintptr>(score)) << Qt::endl;
}

} // namespace

// Shows a page of the window's stack, adding it the first time it is asked for. A null page or the
// page already shown changes nothing, so the title and context are then left alone too.
void KorvalinWindow::setCurrentPage(QWidget* page)
{
    if (!page || m_pages->currentWidget() == page)
        return;
    if (m_pages->indexOf(page) < 0)
        m_pages->addWidget(page);
    // When changeActiveDocumentView() calls this, m_activeView is still the previous view; that
    // method sets the title again once the new view is in place.
    m_pages->setCurrentWidget(page);
    // The title names the score only while its tab is shown.
    updateWindowTitle(page == m_documentsPage ? m_activeView : nullptr);
    if (page == m_documentsPage)
        setContext(DocumentActive);
}

QWidget* KorvalinWindow::currentPage() const
{
    return m_pages ? m_pages->currentWidget() : nullptr;
}

// The index counts in m_views, not in the tab bar. An index out of range gives null.
DocumentView* KorvalinWindow::documentView(int index) const
{
    return index >= 0 && index < m_views.size() ? m_views.at(index) : nullptr;
}

void KorvalinWindow::activateDocumentView(int index)
{
    DocumentView* view = documentView(index);
    // The tab is looked up by its page, so this doesn't depend on m_views and the tab bar having
    // the same order.
    if (view && m_tabWidget)
        m_tabWidget->setCurrentIndex(m_tabWidget->indexOf(view));
}

Document* KorvalinWindow::activeDocument() const
{
    return m_activeView ? m_activeView->document() : nullptr;
}

QString KorvalinWindow::documentDisplayName(const Document* document)
{
    return document ? ::documentDisplayName(*document) : QString();
}

// Creates the view, brings the document to a clean starting state, adds the tab and makes it
// active. Returns null when the window has no interface or is closed, and also when the new view
// disappears while pending events run, so callers must test the result.
DocumentView* KorvalinWindow::addDocumentView(Document* document,
                                              const KVRendererStylesheet* stylesheet)
{
    if (!document || !m_ui || m_closed)
        return nullptr;
    // Read before the preparation below, which ends by clearing the flag. A document that arrived
    // modified therefore still gets a "*" on its tab.
    const bool wasModified = document->isModified();
    auto* view = new DocumentView(document, stylesheet);
    m_views.append(view);
    connect(view, &DocumentView::displayChanged, this, [this] { updateUi(true); });
    connect(document, &Document::documentSaved, this, [this](const QString& path) {
        if (OpenFileFeature* openFile = feature<OpenFileFeature>())
            openFile->setActiveDocFilePath(path);
    });

    kv::Score* score = document->score();
    if (score)
        for (int track = 0; track < score->trackCount(); ++track)
            score->track(track)->unsetKV5TrackInfo();
    if (isLegacyFileName(document->fileName()))
        applyLegacyDisplay(view);
    // The undo history and the modified flag are reset only after the track and display changes
    // above, so the preparation doesn't count as an edit by the user.
    if (score)
        score->commandStack().clear();
    document->setModified(false);

    view->renderer()->installEventFilter(this);
    {
        // Adding and selecting the tab would otherwise emit currentChanged; the activation is done
        // explicitly below, once the view is known to have survived.
        const QSignalBlocker block(m_tabWidget.get());
        const QString name = documentDisplayName(document);
        m_tabWidget->addTab(view, wasModified ? name + QLatin1Char('*') : name);
        m_tabWidget->setCurrentIndex(m_tabWidget->count() - 1);
    }
    // processEvents() can run arbitrary slots, including one that closes this tab. The guarded
    // pointer becomes null in that case, and the raw pointer must not be used any more.
    const QPointer<DocumentView> added(view);
    QCoreApplication::processEvents();
    if (!added)
        return nullptr;
    connect(view, &DocumentView::tabNameChanged, this, &KorvalinWindow::updateTabName);

    // Activation comes before the menu is rebuilt, because the rebuild ticks the entry of
    // m_activeView.
    changeActiveDocumentView(view);
    rebuildDocumentMenu();
    emit documentViewOpened(view);
    return view;
}

// Gives files of the older formats the zoom and display mode stored under the KV5 settings instead
// of the view's defaults.
void KorvalinWindow::applyLegacyDisplay(DocumentView* view)
{
    view->renderer()->resetLayoutFromBar(0);
    const QSettings settings;
    // A damaged zoom leaves the view's own.
    const int zoom = intSetting(settings, QStringLiteral("KV5Zoom"), -1, 0, DocumentView::FitPage);
    if (zoom >= 0)
        view->zoomFactorIndexChanged(zoom);
    // A missing setting reads as 0, page mode. The full int range is accepted, so an unknown
    // number such as 7 reaches the default branch and leaves the view's mode unchanged.
    switch (intSetting(settings, QStringLiteral("KV5DisplayMode"), 0,
                       std::numeric_limits<int>::min(), std::numeric_limits<int>::max())) {
    case 0:
        view->setPageMode();
        break;
    case 1:
        view->setPageModeTwoByColumn();
        break;
    case 2:
        view->setParchmentMode();
        break;
    case 3:
        view->setVerticalScreenMode();
        break;
    case 4:
        view->setHorizontalScreenMode();
        break;
    default:
        break;
    }
}

void KorvalinWindow::changeActiveDocumentView(int index)
{
    if (!m_ui)
        return;
    // An index without a page, such as -1 when no tab is left, gives a null view, which puts the
    // window in its no-document state.
    changeActiveDocumentView(qobject_cast<DocumentView*>(m_tabWidget->widget(index)));
}

// Central switch for the active document; null means none. It brings the page, actions, features,
// panels and title in line with the view, but doesn't move the tab bar: callers that need another
// tab selected do that themselves.
void KorvalinWindow::changeActiveDocumentView(DocumentView* view)
{
    if (!m_ui)
        return;
    if (view)
        setCurrentPage(m_documentsPage);
    if (m_activeView) {
        // Every signal of the old view and its document that requests a refresh.
        if (m_activeView->document())
            disconnect(m_activeView->document(), nullptr, this, SLOT(updateUi()));
        disconnect(m_activeView, nullptr, this, SLOT(updateUi()));
    }
    m_activeView = view;
    Ui::KorvalinWindow& ui = *m_ui;
    for (QAction* action : {ui.actionFileClose, ui.actionTrackInstrument, ui.actionMidiInputActive,
                            ui.actionWindowNextTab, ui.actionWindowPreviousTab})
        action->setEnabled(view != nullptr);
    if (view) {
        connect(view, &DocumentView::cursorMoved, this, qOverload<>(&KorvalinWindow::updateUi));
        if (Document* document = view->document())
            logActiveDocument(document->score());
    }

    m_registry.changeActiveView(view);

    TransportBar* transportBar = m_mainFrameUi->widget_documentToolbar;
    if (view) {
        if (KVRenderer* renderer = view->renderer()) {
            renderer->setFocus(Qt::OtherFocusReason);
            // The multi-voice mode is held by Core for the whole program while each view remembers
            // its own, so a switch between views that differ must update it. Views that agree need
            // no refresh.
            if (kv::Core::isMultiVoiceEdition() != view->isMultiVoiceEdition()) {
                renderer->refresh();
                kv::Core::setMultiVoiceEdition(view->isMultiVoiceEdition());
            }
        }
        // In full screen the tracks panel and the scroll bars are hidden. Otherwise the panel
        // comes back unless the user has ticked the action that reduces it.
        if (isFullScreen())
            setTracksPanelVisible(false);
        else if (!ui.actionReduceTracksView->isChecked())
            setTracksPanelVisible(true);
        view->setScrollBarsVisible(!isFullScreen());
        ui.actionReduceTracksView->setEnabled(true);
        if (transportBar->isHidden())
            transportBar->show();
    } else {
        setTracksPanelVisible(false);
        ui.actionReduceTracksView->setEnabled(false);
        if (!transportBar->isHidden())
            transportBar->hide();
    }

    // Emitted after m_activeView and the panels have been updated, so listeners that query the
    // window find the new view.
    emit activeDocumentViewChanged(view);
    updateWindowTitle(view);
    clearCurrentBarMessages();
    m_registry.scheduleRefresh();
}

// Prefers the file name with its extension, which closeViewDocument() needs to recognise a
// template; an unnamed document falls back to its display name.
QString KorvalinWindow::modifiedDocumentName(const Document& document)
{
    const QString name = document.fileName();
    return name.isEmpty() ? ::documentDisplayName(document) : name;
}

// Closes one tab and destroys its view, asking first about unsaved changes. It can return with the
// tab still open, when the user cancels or the save fails, and reports nothing; a null or already
// closed view is ignored.
void KorvalinWindow::closeViewDocument(DocumentView* view)
{
    if (!view || !m_views.contains(view))
        return;
    Document* document = view->document();
    // While m_closing is set no question is asked here, so modified documents close without a
    // prompt.
    if (!m_closing && document && document->isModified()) {
        QString name = modifiedDocumentName(*document);
        // A document made from a template and not yet saved is shown without the extension:
        // "Song.kvt" is asked about as "Song".
        if (document->origin() == Document::FromTemplate && !document->isSaved() &&
            name.endsWith(QLatin1String(".kvt"), Qt::CaseInsensitive))
            name.chop(4);
        const auto answer = messages().question(
            this, QStringLiteral("Korvalin"),
            tr("Document \"%1\" has been modified.\nDo you want to save changes?").arg(name),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer == QMessageBox::Save) {
            if (!saveForClosing(document))
                return;
        } else if (answer != QMessageBox::Discard) {
            // Everything but Save and Discard counts as Cancel and leaves the document open.
            return;
        }
    }
    // Drops a refresh requested while the old view was active; changeActiveDocumentView() below
    // schedules a new one.
    m_registry.cancelRefresh();

    const int index = int(m_views.indexOf(view));
    const int current = m_tabWidget->currentIndex();
    const int count = int(m_views.size());
    int next = current;
    // Picks the neighbour in positions before the removal. With three tabs, closing tab 0 selects
    // 1, closing tab 2 selects 1, and closing the only tab gives -1. Closing a tab in the
    // background keeps the current one.
    if (m_tabWidget->widget(current) == view) {
        if (current + 1 != count)
            next = current + 1;
        else if (count >= 2)
            next = current - 1;
        else
            next = -1;
    }
    // The successor becomes active before the view is deleted, so m_activeView doesn't point to a
    // destroyed object.
    changeActiveDocumentView(next >= 0 ? qobject_cast<DocumentView*>(m_tabWidget->widget(next))
                                       : nullptr);
    {
        // The switch has already been made, so currentChanged must stay silent: a removal shifts
        // the positions and would report an index change in the middle of the closing.
        const QSignalBlocker block(m_tabWidget.get());
        m_tabWidget->setCurrentIndex(next);
        m_tabWidget->removeTab(m_tabWidget->indexOf(view) >= 0 ? m_tabWidget->indexOf(view)
                                                               : index);
    }
    m_views.removeAll(view);
    delete view;
    // Comes after the view has left both m_views and the tabs, so neither the menu nor the stored
    // list of open files names it.
    rebuildDocumentMenu();

    // No tab is left, so the window goes back to the library.
    if (next == -1) {
        if (PlenoraFeature* library = feature<PlenoraFeature>())
            library->setPlnViewVisible(true);
        setContext(LibraryShown);
    }
    m_mainFrameUi->widgetDocument->repaint();
}

void KorvalinWindow::closeDocumentView(int index)
{
    if (!m_tabWidget)
        return;
    // `index` comes from the tab bar, whose tabs the user may have reordered: the tab's own page
    // is the view to close, not the view opened at that position.
    closeViewDocument(qobject_cast<DocumentView*>(m_tabWidget->widget(index)));
}

void KorvalinWindow::closeCurrentDocumentView()
{
    if (!m_activeView)
        return;
    // As the tab's close box does: the play ends as a Stop ends it, then the tab closes.
    TransportFeature* transport = feature<TransportFeature>();
    if (transport && transport->context() == Playing)
        transport->switchPlayPause(false);
    // Runs whatever the transport state. The sound is stopped before the save question, so
    // playback remains stopped even if the user then cancels the closing.
    stopAudioOutput();
    closeViewDocument(m_activeView);
}

void KorvalinWindow::activateNextDocumentView()
{
    const int count = m_tabWidget ? m_tabWidget->count() : 0;
    // With fewer than two tabs there is nowhere to go, and returning here keeps the playback
    // running.
    if (count < 2)
        return;
    TransportFeature* transport = feature<TransportFeature>();
    if (transport && transport->context() == Playing)
        transport->switchPlayPause(false);
    // The remainder wraps from the last tab to the first: with three tabs, 2 gives (2 + 1) % 3 =
    // 0. The signals are not blocked here, so the tab widget can announce the change.
    m_tabWidget->setCurrentIndex((m_tabWidget->currentIndex() + 1) % count);
}

void KorvalinWindow::activatePreviousDocumentView()
{
    const int count = m_tabWidget ? m_tabWidget->count() : 0;
    if (count < 2)
        return;
    TransportFeature* transport = feature<TransportFeature>();
    if (transport && transport->context() == Playing)
        transport->switchPlayPause(false);
    const int current = m_tabWidget->currentIndex();
    // Wraps from the first tab to the last: with three tabs, 0 gives 2. A plain remainder would
    // not do, since -1 % 3 is -1 in C++.
    m_tabWidget->setCurrentIndex(current <= 0 ? count - 1 : current - 1);
}

void KorvalinWindow::updateTabName(DocumentView* view, const QString& name)
{
    if (!m_ui)
        return;
    const int index = m_tabWidget->indexOf(view);
    // A view that is no longer listed, or has no tab, changes neither a tab nor the title.
    if (m_views.contains(view) && index >= 0) {
        m_tabWidget->setTabText(index, name);
        if (view == m_activeView)
            updateWindowTitle(view);
    }
    // The menu entries copy the tab texts, so the rebuild must follow setTabText().
    rebuildDocumentMenu();
}

void KorvalinWindow::updateWindowTitle(DocumentView* view)
{
    if (view && view->document()) {
        // Qt replaces "[*]" with the modified mark when setWindowModified(true) is in force, so
        // the title with the placeholder is set first. In the other branch the flag is cleared
        // before the title loses its placeholder.
        setWindowTitle(QStringLiteral("Plenora Player - ") + documentDisplayName(view->document()) +
                       QStringLiteral("[*]"));
        setWindowModified(view->document()->isModified());
    } else {
        setWindowModified(false);
        setWindowTitle(QStringLiteral("Plenora Player"));
    }
}

// Recreates the document entries of the Window menu from m_views and then stores the list of open
// files, so each call also writes to the settings.
void KorvalinWindow::rebuildDocumentMenu()
{
    // Works on a copy of the list, because the loop removes the actions from the group.
    const auto old = m_documentListGroup->actions();
    for (QAction* action : old) {
        m_ui->menuWindow->removeAction(action);
        m_documentListGroup->removeAction(action);
        delete action;
    }
    {
        const QSignalBlocker block(m_documentListGroup);
        for (int i = 0; i < m_views.size(); ++i) {
            DocumentView* view = m_views.at(i);
            const int tab = m_tabWidget->indexOf(view);
            auto* action = m_ui->menuWindow->addAction(m_tabWidget->tabText(tab));
            // The entry carries the tab position, not the position in m_views;
            // activeDocumentChangedFromMenu() passes it straight to the tab widget.
            action->setData(tab);
            action->setCheckable(true);
            action->setChecked(view == m_activeView);
            m_documentListGroup->addAction(action);
            if (Document* document = view->document()) {
                action->setProperty("Path", document->absolutePath() + QLatin1Char('/') +
                                                document->fileName());
                action->setProperty("OriginalPath", document->originalPath());
            }
        }
    }
    // While all documents are being closed the stored list is left alone; otherwise it would
    // shrink with each closed tab and end up empty.
    if (!m_closingAll)
        saveOpenedFiles();
}

void KorvalinWindow::activeDocumentChangedFromMenu(QAction* action)
{
    if (!action || !m_tabWidget)
        return;
    m_tabWidget->setCurrentIndex(action->data().toInt());
    if (!m_app)
        return;
    const QVariant original = action->property("OriginalPath");
    m_app->pushRecentFile(original.isValid() ? original.toString()
                                             : action->property("Path").toString());
}

// Rewrites the list of open files in tab order. The old array is removed first, so a shorter list
// leaves no entries of a longer one behind.
void KorvalinWindow::saveOpenedFiles()
{
    QSettings settings;
    settings.remove(QStringLiteral("Opened files"));
    if (m_views.isEmpty())
        return;
    int written = 0;
    settings.beginWriteArray(QStringLiteral("Opened files"));
    for (int tab = 0; tab < m_tabWidget->count(); ++tab) {
        auto* view = qobject_cast<DocumentView*>(m_tabWidget->widget(tab));
        const Document* document = view ? view->document() : nullptr;
        if (!document)
            continue;
        // A template without a temporary file is left out; one that has a temporary file is
        // recorded.
        if (document->fileName().endsWith(QLatin1String(".kvt"), Qt::CaseInsensitive) &&
            document->tmpFileName().isEmpty())
            continue;
        if (document->isLibraryScore())
            continue;
        // The index advances only for documents that are written, so the array has no gaps: with
        // three tabs and a library score in the middle, the entries are 0 and 1.
        settings.setArrayIndex(written++);
        settings.setValue(QStringLiteral("Filename"), document->fullFileName());
        settings.setValue(QStringLiteral("TmpFilename"), document->tmpFileName());
        settings.setValue(QStringLiteral("OriginalPath"), document->originalPath());
    }
    settings.endArray();
    // Must follow endArray(), because inside the array the key would be taken relative to it.
    // Nothing was recorded, so no empty array stays behind.
    if (written == 0)
        settings.remove(QStringLiteral("Opened files"));
}

// Reduces the transport's context to the states of WidgetsHost: Missing without the feature, and
// Stopped for whatever is neither playing nor loading.
WidgetsHost::TransportState KorvalinWindow::transportState() const
{
    const TransportFeature* transport = feature<TransportFeature>();
    if (!transport)
        return TransportState::Missing;
    switch (transport->context()) {
    case Playing:
        return TransportState::Playing;
    case Loading:
        return TransportState::Loading;
    default:
        return TransportState::Stopped;
    }
}

void KorvalinWindow::stopPlayback()
{
    if (TransportFeature* transport = feature<TransportFeature>())
        transport->switchPlayPause(false);
}

// Null while there is no tab widget, so callers must test it.
TabBar* KorvalinWindow::documentTabBar() const
{
    return m_tabWidget ? m_tabWidget->tabBar() : nullptr;
}
