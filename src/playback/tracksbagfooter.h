#pragma once

#include <QPixmap>
#include <QWidget>

// The picture strip below the master row, at the bottom of the track column.
class TracksBagFooter : public QWidget
{
public:
    explicit TracksBagFooter(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // How often the background strip was built (once per width).
    int backgroundBuilds() const { return m_builds; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
    int m_backgroundWidth;
    bool m_built = false;
    int m_builds = 0;
};
