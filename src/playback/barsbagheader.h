#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

class TracksControler;

// The bar-number ruler above the bar overview's grid: over its column, the number of the first
// numbered bar and of every bar whose number is a multiple of four, each bar numbered as the
// page numbers it (KVBarNumbering: a pickup bar has none, an excerpt keeps its score's count).
// Its labels are laid out as plain data before painting. GUI thread only.
class BarsBagHeader : public QWidget
{
    Q_OBJECT
public:
    struct Label
    {
        QRectF rect;
        QString text;
        bool operator==(const Label&) const = default;
    };

    BarsBagHeader(QWidget* parent, TracksControler* controller);

    // The labels in ruler coordinates before the scroll offset; empty without score or view.
    QList<Label> labels() const;
    int xOffset() const { return m_xOffset; }
    void setXOffset(int offset);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TracksControler* m_controller;
    int m_xOffset = 0;
};
