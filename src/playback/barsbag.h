#pragma once

#include <QWidget>

class QScrollBar;
class TracksControler;

// The right half of the tracks panel: the bar overview under its bar-number ruler, with a
// vertical scroll bar that scrolls the track rows of both halves by whole rows. GUI thread only.
class BarsBag : public QWidget
{
    Q_OBJECT
public:
    BarsBag(QWidget* parent, TracksControler* controller);
    ~BarsBag() override;

    int currentBar() const { return m_currentBar; }
    // The track is not used: the overview marks one bar for every track.
    void setCurrentBar(int track, int bar);
    QWidget* ruler() const { return m_ruler; }
    QScrollBar* verticalScrollBar() const { return m_vertical; }
    // The vertical range covers the tracks that do not fit in the visible rows.
    void updateScrollBars();
    void updateLayout();

    QSize sizeHint() const override;

signals:
    void mousePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TracksControler* m_controller;
    QWidget* m_ruler;
    QScrollBar* m_vertical;
    int m_currentBar = -1;
};
