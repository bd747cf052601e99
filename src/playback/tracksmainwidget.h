#pragma once

#include <QWidget>

class BarsBag;
class TracksBag;
class TracksControler;

// The tracks panel's top widget: the track column and the bar overview side by side.
class TracksMainWidget : public QWidget
{
    Q_OBJECT
public:
    TracksMainWidget(QWidget* parent, TracksControler* controller);
    ~TracksMainWidget() override;

    TracksBag* tracksBag() const { return m_tracksBag; }
    BarsBag* barsBag() const { return m_barsBag; }
    QSize sizeHint() const override;

signals:
    void mousePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TracksBag* m_tracksBag;
    BarsBag* m_barsBag;
    TracksControler* m_controller;
};
