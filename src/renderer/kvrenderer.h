#pragma once

#include "events/rational.h"
#include "renderer/interfaces/kvrenderertypes.h"

#include <QByteArray>
#include <QSizeF>
#include <QWidget>

#include <functional>

class KVRendererImpl;
class QPainter;
class QPrinter;
class KVRendererStylesheet;
struct LayoutReport;

namespace kv {
class Note;
class ScoreCursor;
class ScoreView;
} // namespace kv

// The score view widget: a thin facade over KVRendererImpl, which holds the view state. Every
// operation, widget event and signal is relayed to or from the implementation; listeners
// connect to the widget's signals. A 20 ms timer drives the implementation's animation tick
// for the widget's whole life. GUI thread only.
class KVRenderer : public QWidget
{
    Q_OBJECT

public:
    // A null stylesheet selects the shared default stylesheet; the stylesheet is not owned.
    explicit KVRenderer(QWidget* parent = nullptr, KVRendererStylesheet* stylesheet = nullptr);
    ~KVRenderer() override;

    // Score view.
    void setScoreView(kv::ScoreView* view);
    kv::ScoreView* scoreView() const;
    void refreshScoreView();

    // Display.
    void setDisplayMode(DisplayMode mode);
    DisplayMode displayMode() const;
    void setPageColumnCount(int count);
    int pageColumnCount() const;
    void setPaperSize(const QSizeF& millimetres);
    QSize pageSize() const;
    // The paper in scene pixels (zoom 1).
    QSize paperSizePixels() const;
    // Every page: a layout under way is completed first.
    int pageCount() const;
    // The pages laid out so far, which grow while a layout is under way (sizeChanged() follows
    // each growth of the scene, and the end of a layout in slices); pageCount() once it is
    // complete.
    int laidOutPageCount() const;
    // A laid-out page in scene pixels (zoom 1), as the scene places it.
    QRect pageRect(int page) const;
    void setLeftMargin(float mm);
    void setRightMargin(float mm);
    void setTopMargin(float mm);
    void setBottomMargin(float mm);
    // The overview box over the view (the setMiniBrowserEnabled slot switches it).
    bool miniBrowserEnabled() const;

    // Zoom and viewport.
    void setZoom(float zoom);
    float zoom() const;
    QPoint viewportPosition() const;
    void moveViewport(int x, int y, bool clamp, bool force);
    QSize sceneSize() const;
    QSize visibleSceneSize() const;

    // Style and font.
    void setStylesheet(KVRendererStylesheet* stylesheet);
    KVRendererStylesheet* stylesheet() const;
    // Decides which music font files may be read (compiled-in fonts only by default).
    void setFontFileReader(std::function<QByteArray(const QString& path)> reader);
    void reloadSVGFont(const QString& path);
    QString svgFontPath() const;
    QString svgFontData() const;

    // Relayout.
    // On: a score view shown is laid out from the event loop, in slices between events, its
    // cursor's page first (the player's views); the pages appear as they are laid out and the
    // scene grows meanwhile. What needs the whole layout completes it (pageCount, printing,
    // ensureLayout); what needs a bar (cursor moves, playing positions) lays out towards it for
    // one slice's time, and the view goes to a bar farther on once the slices reach it.
    // Off (the default): a score view shown is laid out at once.
    void setLayoutInSlices(bool on);
    // Carries out the queued relayouts now, and completes a layout under way. Painting never lays
    // out, so code that paints synchronously (grab, render, tools) calls this first.
    void ensureLayout();
    // Lays every system out again, not now but when the queue is next drained (before the next
    // paint).
    void requestFullRelayout();
    // The layout as plain numbers, laid out first when a relayout is queued.
    LayoutReport layoutReport();
    void refresh();
    void updateAll();
    void updateBar(int bar);
    void resetLayoutFromBar(int bar);
    void setUpdatesBlocked(bool blocked);
    void setRenderFlags(::RenderFlags flags);
    ::RenderFlags renderFlags() const;

    // Cursor.
    void ensureCursorVisible(bool immediate);
    // Scrolls so that a playing position, its system and the next one are in view.
    void ensurePositionVisible(int bar, int staff, const utils::rational& offset);
    void selectNote(kv::Note* note);
    int cursorLine() const;
    int cursorPage() const;
    int pageOfCursor(const kv::ScoreCursor* cursor) const;

    // Playback.
    void setPlayingBar(int bar);
    // The bar marked as playing, -1 for none.
    int playingBar() const;
    void setPlayingPosition(int trackFilter, int bar, const utils::rational& offset,
                            PlayingMarkerStyle style, int markWidth);
    void clearPlayingPosition();

    // Shows a text over the view for durationMs (for good when negative); returns its id.
    int showMessage(const QString& text, int durationMs, const QString& link = QString());

    // Prints the printer's page range; false, printing nothing, when the printer cannot be
    // painted on (the caller tells the user).
    bool print(QPrinter* printer);
    // Paints a page, laid out first, at the zoom as the screen shows it, its top-left corner at
    // the painter's origin; the viewport moves to the page. What lies far outside the painter's
    // device is skipped.
    void paintPage(int page, QPainter& painter);

    // Process-wide switches.
    static void setSmoothScrolling(bool on);
    static void setDrawShadow(bool on);
    static void setMouseEditingEnabled(bool on);

public slots:
    void setPageMode();
    void setPageModeTwoByColumn();
    void setParchmentMode();
    void setVerticalScreenMode();
    void setHorizontalScreenMode();
    void setMiniBrowserEnabled(bool enabled);

signals:
    void spaceChanged();
    void zoomChanged();
    void sizeChanged();
    void viewportMoved();
    void click(QPoint position);
    void clefDblClicked(QPoint position, int bar, int staff);
    void tempoDblClicked(QPoint position, int bar, int staff);
    void volumeDblClicked(QPoint position, int bar, int staff);
    void fermataDblClicked(QPoint position, int bar, int staff);
    void bankChangeDblClicked(QPoint position, int bar, int data, int track);
    void globalTempoDblClicked(QPoint position);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Tests reach the core through it to assert on the layout.
    friend class RendererProbe;

    KVRendererImpl* m_impl;
};
