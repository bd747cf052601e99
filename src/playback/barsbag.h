#pragma once

#include <QPoint>
#include <QWidget>

class BarsBagBody;
class BarsBagHeader;
class BarsBagMarkers;
class CustomScrollBar;
class QPushButton;
class TracksControler;

namespace kv {
class Score;
namespace evt {
struct ScoreCursorMoved;
struct ModifyBarRange;
struct AddBars;
struct AnacrusisChanged;
} // namespace evt
} // namespace kv

// The right half of the tracks panel, the bar overview: a grid of the visible tracks by bars
// under a bar-number ruler and above a section ruler, with scroll bars and a lock button that
// keeps the current bar in view. Clicking or dragging in the grid moves the score cursor and
// selects bars; the current bar follows the cursor and, while playing, the playing bar.
// GUI thread only.
class BarsBag : public QWidget
{
    Q_OBJECT
public:
    BarsBag(QWidget* parent, TracksControler* controller);
    ~BarsBag() override;

    // The style sheet of the lock buttons (off and on pictures).
    static const QString& lockButtonStyleSheet();

    BarsBagHeader* ruler() const { return m_ruler; }
    BarsBagBody* grid() const { return m_grid; }
    BarsBagMarkers* sectionRuler() const { return m_markers; }
    CustomScrollBar* horizontalScrollBar() const { return m_horizontal; }
    CustomScrollBar* verticalScrollBar() const { return m_vertical; }
    QPushButton* lockButton() const { return m_lock; }

    int currentBar() const { return m_currentBar; }
    // The track is not used: the overview marks one bar for every track.
    void setCurrentBar(int track, int bar);
    // Ranges of both bars from the score and the visible rows; with the lock checked, scrolls a
    // current bar that is out of view to the middle.
    void updateScrollBars();
    void updateLayout();
    // Follows the cursor, bar and pickup changes of the score, and its sections.
    void subscribe(kv::Score* score);
    void unsubscribe(kv::Score* score);
    // The cursor moved: its bar becomes current and its track is scrolled into the rows.
    void followCursor();
    // Moves the cursor to the bar and track under `position` (bar overview coordinates). A drag
    // extends the selection and never leaves the cursor's track; a double click selects the bar.
    void selectAt(QPoint position, bool drag, bool doubleClick);

    QSize sizeHint() const override;

    void onEvent(const kv::evt::ScoreCursorMoved& event);
    void onEvent(const kv::evt::ModifyBarRange& event);
    void onEvent(const kv::evt::AddBars& event);
    void onEvent(const kv::evt::AnacrusisChanged& event);

signals:
    void mousePressed();

public slots:
    void valueChanged(int value);
    void setHScroll(int value);
    void setVScroll(int value);
    void onSliderPressed();
    void onSliderReleased();
    void verticalScrollUp();
    void verticalScrollDown();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TracksControler* m_controller;
    BarsBagHeader* m_ruler;
    BarsBagBody* m_grid;
    BarsBagMarkers* m_markers;
    CustomScrollBar* m_vertical;
    CustomScrollBar* m_horizontal;
    QPushButton* m_lock;
    int m_currentBar = -1;
    QPoint m_pressPosition;
    bool m_dragging = false;
    bool m_sliderHeld = false;
};
