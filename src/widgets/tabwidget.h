#pragma once

#include <QMap>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class TabBar;
class WidgetsHost;

// The document tabs: a tab strip and a stack of pages that the window places itself (the tab
// widget is never shown). Each page is addressed by a key that its tab carries; keys come from
// one counter for the whole process and are never reused.
class TabWidget : public QWidget
{
    Q_OBJECT
public:
    TabWidget();
    ~TabWidget() override;

    // The window the tabs ask about the transport and the active view; the strip asks it too.
    // Without one they act as in a window without a transport. Not owned.
    void setHost(const WidgetsHost* host);

    TabBar* tabBar() const { return m_tabBar; }
    QStackedLayout* pageStack() const { return m_stack; }

    // Adds a page with its tab ("arial" 9 point bold, white), which becomes the strip's current
    // tab without a signal; the stack keeps showing its page until a page is chosen.
    void addTab(QWidget* page, const QString& text);
    // Removes the tab and takes its page off the stack; the page is not deleted. Nothing happens
    // when the strip refuses (no transport, or a document loading).
    void removeTab(int index);
    void setTabText(int index, const QString& text);
    QString tabText(int index) const;
    int count() const;
    // -1 when no tab is current.
    int currentIndex() const;
    // As tabBarIndexChanged: -1 selects no tab. Emits currentChanged unless signals are blocked.
    void setCurrentIndex(int index);
    // The page of the tab; null when the index is out of range or its page is gone.
    QWidget* widget(int index) const;
    int indexOf(QWidget* page) const;

signals:
    void currentChanged(int index);
    // Playback must stop before the tabs change (also relayed from the strip); the owner stops
    // it at once.
    void playbackStopRequested();
    // Relayed from the strip: the page that holds the document tabs is to be shown.
    void documentsPageRequested();

public slots:
    // The strip's current tab changed: asks for playback to stop while playing, shows the tab's
    // page, makes the tab current and emits currentChanged.
    void tabBarIndexChanged(int index);

private:
    QMap<int, QPointer<QWidget>> m_pages;
    TabBar* m_tabBar;
    const WidgetsHost* m_host = nullptr;
    QStackedLayout* m_stack;
};
