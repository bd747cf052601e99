#pragma once

#include <QByteArray>
#include <QColor>
#include <QPushButton>

class QPainter;

// A colour swatch of the track properties dialog: checkable, auto-exclusive and flat, painted
// as its colour under the shared swatch picture, outlined when checked or under the pointer.
// The colour is kept as six hexadecimal digits ("FF8000"). GUI thread only.
class ColorBtn : public QPushButton
{
    Q_OBJECT
public:
    // Without a colour text the swatch is white ("FFFFFF").
    explicit ColorBtn(const QByteArray& colourText = QByteArray("FFFFFF"),
                      QWidget* parent = nullptr);

    const QByteArray& colourText() const { return m_colourText; }
    void setColourText(const QByteArray& text);
    // The colour text read as a hexadecimal number (red in bits 16-23), opaque.
    QColor colour() const { return colourOf(m_colourText); }
    static QColor colourOf(const QByteArray& text);
    // "%02x%02x%02x" of the colour's red, green and blue.
    static QByteArray textOf(const QColor& colour);

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Fills the swatch and draws its picture and outline.
    void paintSwatch(QPainter& painter) const;

private:
    QByteArray m_colourText;
    bool m_hovered = false;
};

// The last swatch, "...": opens the colour chooser.
class CustomColorBtn : public ColorBtn
{
    Q_OBJECT
public:
    explicit CustomColorBtn(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
