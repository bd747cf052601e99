#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

class QPainter;
class TracksControler;

// The grid of the bar overview: one row per visible track, one column per bar. A cell is drawn
// in the track's colour when the track plays something in that bar (or repeats it with a simile
// mark); runs of such bars are joined. The cursor's track is highlighted, with its selection, or
// while playing its playing bar, marked. The grid is laid out as plain cells before painting.
// GUI thread only.
class BarsBagBody : public QWidget
{
    Q_OBJECT
public:
    // What a bar of a track holds.
    enum Content
    {
        Empty,
        Notes,
        // A simile bar: drawn like notes, but does not carry a run on to the next bar.
        Repeat,
    };
    // How a cell is drawn.
    enum Shape
    {
        Blank,
        RunStart,
        RunInside,
        RunEnd,
    };
    struct Cell
    {
        int bar = 0;
        int row = 0;
        int track = 0;
        Shape shape = Blank;
        // The cell belongs to the cursor's track.
        bool highlighted = false;
        // The selection or the playing bar is marked in the cell.
        bool marked = false;
        QRgb colour = 0;
        bool operator==(const Cell&) const = default;
    };

    BarsBagBody(QWidget* parent, TracksControler* controller);

    // What bar `bar` of track `track` of the controller's score holds.
    Content content(int track, int bar) const;
    // The cells of the visible rows and columns, row by row, in the order they are drawn.
    QList<Cell> cells() const;
    // The frame drawn over a selection of several bars on the cursor's track (null when none).
    QRect selectionFrame() const;

    int xOffset() const { return m_xOffset; }
    int currentBar() const { return m_currentBar; }
    void setCurrentBar(int bar) { m_currentBar = bar; }

    QSize sizeHint() const override;

public slots:
    void setHScroll(int value);
    void setVScroll(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The first visible track, or -1 when nothing is drawn.
    int firstRowTrack() const;
    void drawCell(QPainter& painter, const Cell& cell) const;

    TracksControler* m_controller;
    int m_xOffset = 0;
    int m_yOffset = 0;
    int m_currentBar = -1;
};
