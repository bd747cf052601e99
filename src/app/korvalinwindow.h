#pragma once

#include "featurekit/featurehost.h"
#include "featurekit/featureregistry.h"
#include "featurekit/featurewindow.h"
#include "features/displayhost.h"
#include "features/openfilehost.h"
#include "widgets/dockablewidgetcontainer.h"
#include "widgets/widgetshost.h"

#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QVector>

#include <functional>
#include <memory>

class CustomStatusBar;
class Custom2ImgStateToolButton;
class Document;
class ApplicationHost;
class DocumentHost;
class DocumentView;
class KeyboardController;
class Korvalin;
class KVRendererStylesheet;
class MessagePresenter;
class QActionGroup;
class QProcess;
class QStackedLayout;
class QUrl;
class QVBoxLayout;
class ShortcutsHandler;
class TabWidget;
class TracksControler;
class WaitingWidget;
class XmlStyle;

namespace filesystem {
class FileSystem;
}

namespace Ui {
class KorvalinMainFrame;
class KorvalinWindow;
} // namespace Ui

// The program's only main window. Its central area is a stack of two pages: the document tabs
// (one DocumentView per open score) and the online library page. It keeps the open views and the
// active one, the tracks and instrument panels, the waiting widget and the feature registry with
// its broadcasts; it names tabs and the title, asks about modified documents, persists its
// geometry and accepts dropped sound banks.
//
// The implementation is spread over four files: korvalinwindow.cpp (set-up, features, loading,
// closing, geometry, drag and drop), korvalinwindowtabs.cpp (pages, views, tab names and the
// Window menu), korvalinwindowcommands.cpp (the command slots, help and support pages) and
// korvalinwindowstyles.cpp (the music font and ".style" files). GUI thread only.
class KorvalinWindow : public QMainWindow,
                       public FeatureHost,
                       public FeatureWindow,
                       public WidgetsHost,
                       public OpenFileHost,
                       public DisplayHost
{
    Q_OBJECT
public:
    static constexpr int RefreshDelayMs = 50;

    // `app` (not owned, outliving the window) is the application the window serves: its document
    // side, language, log folder and message presenter are handed to every feature, and the
    // window takes its shortcuts handler, audio output, folders and recent files from it. Null
    // in a window without an application.
    explicit KorvalinWindow(Korvalin* app = nullptr);
    ~KorvalinWindow() override;

    // Builds both forms and the central area, the Language menu, the connections and shortcuts;
    // run once, right after the first feature is inserted. Before it, the operations on views,
    // geometry and full screen do nothing.
    void initialize();

    // Feature registry.
    FeatureRegistry& featureRegistry() { return m_registry; }
    template <typename T>
    T* insert()
    {
        return m_registry.insert<T>();
    }
    template <typename T>
    T* feature() const
    {
        return m_registry.feature<T>();
    }
    void setContext(int context) override;
    void attachFeaturesToActiveView();

    // Pages and views.
    void setCurrentPage(QWidget* page) override;
    QWidget* currentPage() const;
    // Opens a tab for a loaded document; the view takes ownership of `document`. Before
    // initialisation and once the window is closed nothing opens, null is returned and the
    // document stays the caller's. Opening runs events: when the window is closed meanwhile, the
    // new tab closes with the others, its document with it, and null is returned.
    DocumentView* addDocumentView(Document* document,
                                  const KVRendererStylesheet* stylesheet) override;
    int documentViewCount() const override { return int(m_views.size()); }
    DocumentView* documentView(int index) const override;
    void activateDocumentView(int index) override;
    int indexOfDocumentView(DocumentView* view) const { return int(m_views.indexOf(view)); }
    Document* activeDocument() const;
    DocumentView* activeDocumentView() const override { return m_activeView; }
    TabWidget* tabWidget() const override { return m_tabWidget.get(); }
    TracksControler* tracksControler() const override { return m_tracksControler; }
    KeyboardController* keyboardController() const { return m_keyboardController; }
    WaitingWidget* waitingWidget() const { return m_waitingWidget; }
    QWidget* documentsPage() const override { return m_documentsPage; }
    Ui::KorvalinWindow* ui() const override { return m_ui.get(); }
    Ui::KorvalinMainFrame* mainFrameUi() const { return m_mainFrameUi.get(); }
    CustomStatusBar* customStatusBar() const override;
    QBoxLayout* topBarLayout() const override;
    QVector<QString>& barErrors() { return m_barErrors; }
    QVector<QString>& barWarnings() { return m_barWarnings; }
    int barCheckFlags() const { return m_barCheckFlags; }
    // Hides the tracks panel when the reduce-tracks-view action is checked, else shows it.
    void applyReduceTracksView() override;

    static QString documentDisplayName(const Document* document);

    // Loading.
    void showWaitingWidget(const QString& text) override;
    void hideWaitingWidget() override;

    // Asks about every modified document in tab order; false when a question was cancelled or
    // a document could not be saved.
    bool askToSaveModifiedDocuments() override;

    // Handles the URLs of a drop: sound banks alone are installed, everything else goes to the
    // open-file feature; banks mixed with other files are refused with a notification.
    void handleDroppedUrls(const QList<QUrl>& urls);

    // Geometry and full screen.
    void restoreWindowGeometry();
    void saveWindowGeometry();
    void toggleFullScreen() override;
    bool readWindowBoolProperty(const QString& name, bool defaultValue);
    int readWindowIntProperty(const QString& name, int defaultValue);
    void writeWindowBoolProperty(const QString& name, bool value);

    // File dialog helpers and the folder they start in.
    QString openFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter, QString* selectedFilter = nullptr,
                           QFileDialog::Options options = {}) const;
    QString saveFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter, QString* selectedFilter = nullptr,
                           QFileDialog::Options options = {}) const;
    static QString openSaveDirectory();
    // The path proposed when saving `document` with `extension` in the open/save folder.
    static QString defaultSaveFileName(const Document* document, const QString& extension);
    static void setOpenSaveDirectory(const QString& directory);

    // The two-letter language of the help pages for an application language code: "fr", "en"
    // or "de"; every other language gets "en".
    static QString helpLanguage(const QString& languageCode);
    // A page of the maker's web site (the setting "Help/WebSite") in the language of the help
    // pages: <site>/<language>/index.php?<query>.
    static QUrl helpPage(const QString& languageCode, const QString& query);
    // Opens a web page in the system's browser; any address but http and https is refused with
    // a message, as is a browser that cannot be started.
    void openWebPage(const QUrl& url);

    // Starts `program` as the help assistant unless it runs already; false, with a message,
    // when it does not start.
    bool startAssistant(const QString& program);

    // Reads "Styles/<name>.style" from `files` and applies it to every open view. False when the
    // name is not a plain file name, the file is missing (silently) or is not a style.
    bool loadStyle(const QString& name, filesystem::FileSystem* files);
    // Every open view takes the style's stylesheet and its score the style's templates.
    void applyStyle(const XmlStyle& style);

    // FeatureHost.
    QObject* featureParent() override { return this; }
    bool hasOpenView(DocumentView* view) const override { return m_views.contains(view); }
    QList<DocumentView*> openDocumentViews() const override { return m_views; }
    void applyContext(int context) override;
    void focusActiveRenderer() override;
    QObject* activeRenderer() const override;
    bool isTransportAction(QObject* watched) const override;
    void clearCurrentBarMessages() override;
    FeatureWindow* featureWindow() override { return this; }

    // FeatureWindow.
    bool isWindowFullScreen() const override { return isFullScreen(); }
    void closeWindow(bool withoutSaving) override;

    // WidgetsHost (korvalinwindowtabs.cpp).
    TransportState transportState() const override;
    int activeDocumentViewIndex() const override { return indexOfDocumentView(m_activeView); }
    TabBar* documentTabBar() const override;

    // Stops playback through the transport (the tab strip asks for it).
    void stopPlayback() override;
    // Shows the page of the document tabs (the tab strip asks for it).
    void showDocumentsPage() { setCurrentPage(m_documentsPage); }

    // DisplayHost, and for transportBar() and registerShortcut() also FeatureWindow
    // (korvalinwindow.cpp).
    QWidget* mainWindow() override { return this; }
    QWidget* transportBar() const override;
    FeatureRegistry* windowFeatures() override { return &m_registry; }
    void registerShortcut(QAction* action, const QKeySequence& keys,
                          Qt::ShortcutContext context) override;
    void unregisterShortcut(QAction* action) override;

public slots:
    void loadWindowProperties();
    void setCloseWithoutSaving(bool on) { m_closeWithoutSaving = on; }

    void changeActiveDocumentView(DocumentView* view);
    void changeActiveDocumentView(int index);
    void closeViewDocument(DocumentView* view);
    void closeDocumentView(int index);
    void closeCurrentDocumentView();
    void activateNextDocumentView();
    void activatePreviousDocumentView();
    void activeDocumentChangedFromMenu(QAction* action);
    void updateTabName(DocumentView* view, const QString& name);
    void updateWindowTitle(DocumentView* view);

    void updateUi(bool immediately);
    void updateUi();
    void delayedUpdateUi();

    // Commands.
    void openHelp();
    // The report dialog on the current log, modal: a bug report or an idea.
    void reportBugToSupport();
    void sendFeedBackToSupport();
    void loadTranslation();
    void enableSmoothScrolling(bool on);
    void associateToPlenoraWeblinks();
    // Offers the score file types to this program, even after an earlier refusal.
    void restoreFileAssociations();
    void setActionsEnabled(bool on);
    void showLicenceAgreement();
    void contactTechnicalSupport();
    void contactFretlightTechnicalSupport();
    // Starts the help assistant of the Qt installation.
    bool startAssistant();
    // Opens a new empty document in a tab of its own.
    void newDocument();
    // Asks for a music-font file and loads it into every view.
    void loadSVGFont();
    // Loads DocumentView::musicFontPath() into every view.
    void reloadSVGFont();
    // Loads the style named by the text of the triggering action from the program's files.
    void loadStyle();
    // The list of views follows a tab move: the view at `to` goes back to `from`.
    void tabMoved(int from, int to);
    void mainSplitterMoved();
    void menuAboutToShow();
    void menuAboutToHide();

signals:
    void documentViewOpened(DocumentView* view);
    void documentViewClosed(DocumentView* view);
    void activeDocumentViewChanged(DocumentView* view);
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // How long after the window is shown or placed its frame may still be brought inside the
    // screen's free area: the window manager adds the frame a little later. Once the frame is
    // seen inside, or afterwards, moves and sizes are left alone.
    static constexpr int FrameFitMs = 3000;

    // Places the window's frame at `frameTopLeft` with a client area of `size`, and keeps the
    // frame inside the screen's free area once the window manager has framed it.
    void placeFrame(const QPoint& frameTopLeft, const QSize& size);
    void fitFrameSoon();
    // Notes the frame of the normal window; within the fitting time, moves and shrinks the
    // window until its frame lies inside the free area of its screen.
    void frameMayHaveChanged();
    void buildLanguageMenu();
    void buildCentralArea();
    void wireActions();
    void enterFullScreenLayout();
    void leaveFullScreenLayout();
    void setTracksPanelVisible(bool visible);
    void removeTemporaryFiles();
    void rebuildDocumentMenu();
    void saveOpenedFiles();
    void stopAudioOutput();
    // The display of the legacy file formats: zoom and display mode from the settings.
    void applyLegacyDisplay(DocumentView* view);
    // Runs `work` with the active renderer disabled, then gives that renderer the focus.
    void withActiveRendererDisabled(const std::function<void()>& work);
    // Saves the document of a Save answer; tells the user when saving is not possible.
    bool saveForClosing(Document* document);
    // The name the save question gives a modified document: its file name, or for a document
    // without one (a library score) the name its tab shows.
    static QString modifiedDocumentName(const Document& document);
    // Where the window's message boxes and file dialogs go: the application's presenter, or one
    // that shows nothing in a window without an application.
    MessagePresenter& messages() const;

    // The application's shortcuts handler, or null without an application.
    ShortcutsHandler* shortcuts() const;

    Korvalin* m_app = nullptr;
    // The application's document side, handed to every document the window makes; may be null.
    DocumentHost* m_documents = nullptr;
    ApplicationHost* m_application = nullptr;
    FeatureRegistry m_registry;
    std::unique_ptr<Ui::KorvalinWindow> m_ui;
    DocumentView* m_activeView = nullptr;
    QVector<DocumentView*> m_views;
    std::unique_ptr<TabWidget> m_tabWidget;
    DockableWidgetContainer m_dockables;
    TracksControler* m_tracksControler = nullptr;
    KeyboardController* m_keyboardController = nullptr;
    WaitingWidget* m_waitingWidget = nullptr;
    QVBoxLayout* m_documentsLayout = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_documentsPage = nullptr;
    QActionGroup* m_documentListGroup = nullptr;
    QActionGroup* m_languageGroup = nullptr;
    std::unique_ptr<Ui::KorvalinMainFrame> m_mainFrameUi;
    Custom2ImgStateToolButton* m_fullscreenButton = nullptr;
    QVector<QString> m_barErrors;
    QVector<QString> m_barWarnings;
    int m_barCheckFlags = 0;
    bool m_closingAll = false;
    bool m_closing = false;
    // Closed for good: the window takes no document any more.
    bool m_closed = false;
    bool m_closeWithoutSaving = false;
    QProcess* m_assistantProcess = nullptr;
    // The frame around the client area in the normal state, as last seen (none until the
    // window manager has framed the window).
    QMargins m_frameMargins;
    QDeadlineTimer m_fitFrameUntil{0};
};
