#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

class QIcon;
class QPushButton;

// One cell of the status bar: a text drawn centred and elided in a small font, with an optional
// icon just left of it and an optional separator widget that is shown and hidden with the cell.
// The cell's size hint is fixed at construction (the given width plus 10 for the margins).
class StatusBarItem : public QWidget
{
    Q_OBJECT
public:
    StatusBarItem(QWidget* parent, const QString& text, int width, int height);
    ~StatusBarItem() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Shows the icon button with `icon`.
    void setIcon(const QIcon& icon);
    void setIconSize(const QSize& size);
    void setItemFont(const QFont& font);
    QFont itemFont() const { return m_font; }
    QPushButton* iconButton() const { return m_iconButton; }
    void setSeparator(QWidget* separator);
    QWidget* separator() const { return m_separator; }
    void showWithSeparator();
    void hideWithSeparator();

    QSize sizeHint() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void onDoubleClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* m_iconButton;
    QString m_text;
    QFont m_font;
    int m_width;
    int m_height;
    QPointer<QWidget> m_separator;
};
