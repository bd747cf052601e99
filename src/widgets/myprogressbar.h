#pragma once

#include <QWidget>

// The thin progress line of the library's home button: a grey track with a red part for the
// percent done; with 0 nothing is drawn, so what lies beneath shows through.
class MyProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit MyProgressBar(QWidget* parent = nullptr);

    int value() const { return m_value; }
    // Percent done; repaints.
    void setValue(int percent);
    // Width of the red part for the current value.
    int filledWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_value = 0;
};
