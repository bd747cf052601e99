#pragma once

#include <QWidget>

// The floating instrument panel. The main window creates it and stores its position when it
// closes; the instrument drawing comes with the panel's own feature.
class KeyboardController : public QWidget
{
    Q_OBJECT
public:
    explicit KeyboardController(QWidget* parent);
    ~KeyboardController() override;
};
