#pragma once

#include <QPointer>
#include <QSizePolicy>
#include <QWidget>

class QHBoxLayout;
class QSizeGrip;
class QSpacerItem;

// The status bar of the main frame: a strip 20 pixels high holding the cells, an elastic spacer
// and a size grip that hides while the window is maximized. Cells are inserted from the left,
// in front of the spacer. The bar paints no background of its own.
class CustomStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit CustomStatusBar(QWidget* parent = nullptr);
    ~CustomStatusBar() override;

    // Puts `item` after the cells inserted before it.
    void insertItem(QWidget* item);
    // The spacer's horizontal policy: fixed while cells are shown (the expanding title cell
    // takes the free width), expanding while they are hidden. The caller invalidates the layout.
    void setSpacerPolicy(QSizePolicy::Policy horizontal);
    QSizeGrip* sizeGrip() const { return m_sizeGrip; }

    QSize sizeHint() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Watches the window the bar stands in for its state changes.
    void watchWindow();

    QHBoxLayout* m_layout;
    QSpacerItem* m_spacer;
    QSizeGrip* m_sizeGrip;
    QPointer<QWidget> m_window;
};
