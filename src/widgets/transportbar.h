#pragma once

#include <QWidget>

// The transport bar of the main frame, below the document area. Painted from its style sheet.
class TransportBar : public QWidget
{
    Q_OBJECT
public:
    explicit TransportBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
