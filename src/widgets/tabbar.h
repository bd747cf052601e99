#pragma once

#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class TabBarTab;
class WidgetsHost;

// The document tab strip, drawn from skin images. Tabs are 180 pixels wide and shrink together
// when they do not fit; neighbours share one column of pixels; each tab has a close box. The
// strip follows the transport (WidgetsHost): while a document loads it ignores the mouse and
// refuses to remove tabs; while playing, a press or the removal of the active tab first asks for
// playback to stop (playbackStopRequested). Closing is only requested (tabCloseRequested); the
// window decides.
class TabBar : public QWidget
{
    Q_OBJECT
public:
    // What lies under a point of the bar.
    struct Hit
    {
        int index = -1; // the tab, -1 for none
        bool onCloseBox = false;
        bool operator==(const Hit&) const = default;
    };

    explicit TabBar(QWidget* parent = nullptr);
    ~TabBar() override;

    // The window the bar asks about the transport and the active view; without one the bar acts
    // as in a window without a transport. Not owned.
    void setHost(const WidgetsHost* host) { m_host = host; }

    // Appends a tab and makes it the current and the hovered tab; no signal. Returns its index.
    int addTab(const QString& text, const QFont& font, const QColor& colour);
    // Removes and deletes the tab, unless the window has no transport or a document is loading.
    // The caller chooses the next current tab.
    void removeTab(int index);
    // Moves a tab to another position, with its data.
    void moveTab(int from, int to);

    int count() const { return int(m_tabs.size()); }
    // -1 when no tab is current.
    int currentIndex() const;
    // A negative index selects no tab. No signal.
    void setCurrentIndex(int index);
    QString tabText(int index) const;
    void setTabText(int index, const QString& text);
    QVariant tabData(int index) const;
    void setTabData(int index, const QVariant& data);

    // Layout: each tab's width and left edge.
    int tabWidth(int index) const { return m_widths.at(index); }
    int tabX(int index) const;
    Hit hitTest(const QPoint& point) const;
    // The text drawn on the tab: elided to fit, a trailing "*" kept.
    QString displayedText(int index) const;
    int hoveredIndex() const { return indexOf(m_hovered); }
    int pressedIndex() const { return indexOf(m_pressed); }
    bool closeHovered() const { return m_closeHovered; }
    bool closePressed() const { return m_closePressed; }

    QSize sizeHint() const override;

signals:
    void tabCloseRequested(int index);
    void currentChanged(int index);
    // Playback must stop before the strip goes on; the owner stops it at once.
    void playbackStopRequested();
    // A tab was pressed: the page that holds the document tabs is to be shown.
    void documentsPageRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The transport's guard of the mouse handlers: false when the strip must ignore the event;
    // asks for playback to stop first while playing.
    bool admitMouse();
    void layoutTabs();
    int indexOf(const TabBarTab* tab) const;
    TabBarTab* tabAt(int index) const;
    void paintTab(QPainter& painter, int index, bool current);

    std::vector<std::unique_ptr<TabBarTab>> m_tabs;
    QList<int> m_widths;
    QList<QRect> m_shapes;
    const WidgetsHost* m_host = nullptr;
    TabBarTab* m_current = nullptr;
    TabBarTab* m_hovered = nullptr;
    TabBarTab* m_pressed = nullptr;
    bool m_closeHovered = false;
    bool m_closePressed = false;
};
