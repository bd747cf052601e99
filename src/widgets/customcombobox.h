#pragma once

#include <QComboBox>

// A combo box that carries its own class name, by which the window's style sheet gives it its
// look.
class CustomComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CustomComboBox(QWidget* parent = nullptr);
};
