#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class TracksControler;

namespace kv::evt {
struct SetBarSection;
struct UnsetBarSection;
} // namespace kv::evt

// The section ruler below the bar overview's grid: each section's letter in a square and its
// name from the section's bar on, cut short before the next section. Laid out as plain data
// before painting. GUI thread only.
class BarsBagMarkers : public QWidget
{
    Q_OBJECT
public:
    struct Section
    {
        // The square around the letter; null without a letter.
        QRect letterBox;
        QRectF letterRect;
        QString letter;
        QRect nameRect;
        // The name, elided to the room before the next section.
        QString name;
        bool operator==(const Section&) const = default;
    };

    BarsBagMarkers(QWidget* parent, TracksControler* controller);

    // The visible sections in ruler coordinates before the scroll offset.
    QList<Section> sections() const;
    int xOffset() const { return m_xOffset; }
    void setXOffset(int offset);

    QSize sizeHint() const override;

    void onEvent(const kv::evt::SetBarSection& event);
    void onEvent(const kv::evt::UnsetBarSection& event);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TracksControler* m_controller;
    QFont m_letterFont;
    QFont m_nameFont;
    int m_xOffset = 0;
};
