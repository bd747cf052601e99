#pragma once

#include <QPixmap>
#include <QWidget>

// The strip at the bottom of the document area. The transport, display-mode and zoom features
// make their controls children of the bar with fixed object names ("transport", "metronome",
// "countdown", "relativeTempo", "displaymode", "multitrack", "changetrack", "zoom"); the bar
// places them at every paint, resize and show. The right-hand controls follow the bar's right
// edge but never come closer to the transport than their minimum offsets; in full screen the
// track switcher ("changetrack") is shown beside the transport and the others make room for it.
class TransportBar : public QWidget
{
    Q_OBJECT
public:
    explicit TransportBar(QWidget* parent = nullptr);

    // Places the named children for the bar's width and the window's full-screen state.
    void placeChildren();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPixmap m_background;
};
