#pragma once

#include "document/layoutconfigurationentry.h"
#include "document/partconfigurationentry.h"
#include "kv/scoremodelindex.h"
#include "renderer/kvrenderer.h"

#include <QWidget>

#include <array>
#include <memory>

class CustomScrollBar;
class Document;
class DocumentHost;
class KVRendererStylesheet;
class PlaybackStatusDisplay;
class QPrinter;
class QGridLayout;
class QPushButton;

namespace filesystem {
class FileSystem;
}
namespace kv {
class Score;
class ScoreCursor;
class ScoreView;
} // namespace kv
namespace wyn {
class Conductor;
class MasterBar_impl;
} // namespace wyn

// One score tab of the main window: shows one Document through the score renderer with a
// vertical and a horizontal scroll bar that follow the renderer's scene. The view owns its
// document, its own copy of the renderer stylesheet and the score views it creates in the score.
// It keeps the zoom index and the shown score view; zoom, display mode and page columns are the
// renderer's. They are stored per view in a score container.
//
// Operations are spread over documentview.cpp (construction, names, zoom, display modes, score
// views), documentviewentries.cpp (the per-view container entries), documentviewfont.cpp
// (the music font) and documentviewevents.cpp (the score-event subscriptions and following
// playback).
class DocumentView : public QWidget
{
    Q_OBJECT
public:
    // Zoom indices beyond the table.
    static constexpr int FreeZoom = -1;
    static constexpr int FitWidth = 11;
    static constexpr int FitHeight = 12;
    static constexpr int FitPage = 13;
    static const std::array<float, 11> ZoomTable;

    // The renderer's display modes.
    enum DisplayMode
    {
        PageMode = 0,
        ParchmentMode = 1,
        HorizontalScreenMode = 2,
        VerticalScreenMode = 3,
    };

    // Takes ownership of `document`; `stylesheet` is copied (null gives a default stylesheet).
    // Creates the standard score views of the document's score and attaches to the document,
    // which lets the view read its settings from the document's container.
    DocumentView(Document* document, const KVRendererStylesheet* stylesheet);
    ~DocumentView() override;

    Document* document() const { return m_document.get(); }
    KVRenderer* renderer() const { return m_renderer; }
    const KVRendererStylesheet& stylesheet() const { return *m_stylesheet; }
    // The view's stylesheet becomes a copy of `stylesheet`.
    void setStylesheet(const KVRendererStylesheet& stylesheet);
    CustomScrollBar* verticalScrollBar() const { return m_verticalBar; }
    CustomScrollBar* horizontalScrollBar() const { return m_horizontalBar; }
    bool isMultiVoiceEdition() const { return m_multiVoiceEdition; }
    // The document score's cursor, or null without a score.
    kv::ScoreCursor* scoreCursor() const;
    // The score's active view, or null.
    kv::ScoreView* activeScoreView() const;

    // Shows or hides both scroll bars and the track-cursor button.
    void setScrollBarsVisible(bool visible);
    QPushButton* trackCursorButton() const { return m_trackCursorButton; }
    // The view follows the edit cursor and the playing position.
    bool isTrackingCursor() const { return m_trackCursor; }
    // Keeps the edit cursor in view when forced or while the view follows the cursor.
    void refreshRenderer(bool force);
    // How the playing position is marked: at the beat without the smooth-cursor preference,
    // otherwise at the exact position.
    PlayingMarkerStyle playingMarkerStyle() const;

    // The score events the view follows while it exists (documentviewevents.cpp).
    void subscribeToScore();
    void unsubscribeFromScore();
    // Handler of one followed score event.
    template <typename E>
    void onEvent(const E& event);

    // True while the document plays.
    bool isPlaying() const;

    // Process-wide smooth scrolling of the score views.
    static void setSmoothScrolling(bool on);
    static bool smoothScrolling();

    // The process-wide music font that reloadSVGFont() loads: every new view sets it from its
    // renderer, the window's font and style commands set it too.
    static QString musicFontPath();
    static void setMusicFontPath(const QString& path);

    // Zoom: 0-10 the zoom table, 11 fit width, 12 fit height, 13 fit page, -1 a free factor.
    int zoomFactorIndex() const { return m_zoomIndex; }
    float zoomFactor() const;
    // The nearest table index (ties keep the smaller); 3 for factors up to 0.125.
    static int zoomIndexForFactor(float factor);

    int displayMode() const;
    int pageColumnCount() const;

    // Index of the shown score view in the score's collection (0 the full score, n track n - 1
    // alone), -1 none.
    int displayedViewIndex() const { return m_shownView; }
    // Shows score view n (0 for an index beyond the collection, none for a negative one).
    void setDisplayedView(int n);
    // Keeps the shown view (repainted) when it contains the track, otherwise clears the playing
    // marks and shows the track's own view (the full score when the score has no track).
    void showTrack(int track);
    // Whether the track is shown in the full score.
    bool isTrackVisible(int track) const;
    // Shows or hides the track in the full score; the cursor's own track first gets its own view.
    void toggleTrackVisibility(int track);
    // Rebuilds the score's standard views; none is shown until setDisplayedView().
    void createScoreViews();
    // Deletes every score view of the score; none is shown afterwards.
    void clearScoreViews();

    // The stylesheet stored in a score container's "/BinaryStylesheet", or null when the entry
    // is missing or cannot be opened. A music font it names is kept only from the program's
    // fonts folder or the user's data folder of `host` (none without a host).
    static std::unique_ptr<KVRendererStylesheet> loadStylesheet(filesystem::FileSystem* container,
                                                                const DocumentHost* host = nullptr);
    // Applies "/PartConfiguration" and "/LayoutConfiguration" of a container to the score views,
    // the zoom, the display mode and the shown view. Nothing happens without a score.
    void readContainerEntries(filesystem::FileSystem* container);
    // Writes the view's "/BinaryStylesheet", "/PartConfiguration" and "/LayoutConfiguration"
    // (the last two only when the document has a score), replacing existing entries. False when
    // an entry could not be written; the entries after it are then not written.
    bool writeContainerEntries(filesystem::FileSystem* container) const;
    // What writeContainerEntries() stores in "/PartConfiguration" and "/LayoutConfiguration";
    // empty without a score.
    PartConfiguration partConfiguration() const;
    LayoutConfiguration layoutConfiguration() const;
    // The folders a container's music font may come from: the program's fonts folder and the
    // user's data folder of `host`.
    static QStringList musicFontFolders(const DocumentHost* host);

public slots:
    // Recomputes the tab name and emits tabNameChanged.
    void shouldUpdateDocumentName();
    // The table index of `factor` when it is a table entry, otherwise the free factor.
    void zoomFactorValueChanged(float factor);
    // Applies a zoom index; -1 changes nothing.
    void zoomFactorIndexChanged(int index);
    // Display modes.
    void setPageMode();
    void setPageModeTwoByColumn();
    void setParchmentMode();
    void setVerticalScreenMode();
    void setHorizontalScreenMode();
    // Prints the shown score's pages in the printer's range; tells the user when the printer
    // cannot be used.
    void print(QPrinter* printer);
    // The scroll bars follow the renderer's viewport and scene; moving them moves the viewport.
    void rendererScrollUpdate();
    void rendererMoveViewport(int value);
    // Relayout of one bar (-1 none) or of everything, then the cursor is kept in view.
    void requestDisplayUpdate(int bar);
    void requestDisplayFullUpdate();
    void setMiniBrowserEnabled(bool enabled);
    void setDrawShadow(bool on);
    void setDesignMode(bool on);
    // Loads musicFontPath() (nothing while it is empty): it becomes the view's "Global/SVGFont",
    // so later style changes keep it, and the renderer reads the file again.
    void reloadSVGFont();
    // On: the full score; off: the cursor track's own view.
    void setMultitrack(bool on);
    // Playback started: the old playing marks go and play() is emitted.
    void documentRequestPlaying(bool on);
    void rendererToggleTrackCursor(bool on);
    // The audio output's periodic notification while it plays: moves the playing marks to the
    // conductor's position (documentviewevents.cpp).
    void audioLayerNotification();

signals:
    void play();
    void closed(QWidget* view);
    // Emitted first thing in the destructor, while the document and its score still exist:
    // whatever follows this view or its score lets go of them here.
    void aboutToBeDeleted(DocumentView* view);
    void tabNameChanged(DocumentView* view, const QString& name);
    // The edit cursor moved (or selected a note).
    void cursorMoved(kv::ScoreModelIndex position);
    // The display mode, the shown score view or the set of score views changed: the window
    // refreshes its features.
    void displayChanged();
    // The zoom was applied again (a fit zoom follows the view's size).
    void zoomChanged();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The program around the document (its DocumentHost), or null.
    DocumentHost* host() const;
    // Runs a display-mode slot of the renderer and applies what depends on the mode.
    void applyDisplayMode(void (KVRenderer::*slot)());
    // With the preference "Auto Switch Multitrack View" on, a display mode brings its view:
    // the cursor's track alone for the page and vertical modes, the full score for the
    // horizontal screen.
    void switchViewForDisplayMode(bool horizontal);
    // Clears the playing marks and the playing bar.
    void clearPlayingMarks();
    // Gives the status cells the conductor's load, time and tempo and the playing bar's page
    // and number (documentviewevents.cpp).
    void showPlaybackStatus(PlaybackStatusDisplay& status, const wyn::Conductor& conductor,
                            const wyn::MasterBar_impl& engineBar, int barCount);
    // The renderer shows no view until the next setDisplayedView(); true when it showed the full
    // score.
    bool hideShownView();
    // The cursor's position as a model index.
    kv::ScoreModelIndex cursorPosition() const;

    std::unique_ptr<Document> m_document;
    std::unique_ptr<KVRendererStylesheet> m_stylesheet;
    QGridLayout* m_layout;
    KVRenderer* m_renderer;
    CustomScrollBar* m_verticalBar;
    CustomScrollBar* m_horizontalBar;
    QPushButton* m_trackCursorButton;
    bool m_trackCursor = true;
    kv::Score* m_subscribedScore = nullptr;
    bool m_multiVoiceEdition = false;
    int m_shownView = -1;
    int m_zoomIndex = 2;
};
