#pragma once

#include <QFrame>

// The document area of the main frame. Painted from its style sheet.
class TabBarFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TabBarFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
