#pragma once

#include <QWidget>

// The top bar of the main frame: document tabs and the full-screen button. Painted from its style
// sheet.
class TopBarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TopBarWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
