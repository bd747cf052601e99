#pragma once

#include <QMap>
#include <QWidget>

class QStackedLayout;
class TabBar;

// The document tabs: a tab bar and a page stack that the window places itself (the tab widget
// is never shown). Pages follow their tabs when tabs are moved.
class TabWidget : public QWidget
{
    Q_OBJECT
public:
    TabWidget();
    ~TabWidget() override;

    TabBar* tabBar() const { return m_tabBar; }
    QStackedLayout* pageStack() const { return m_pages; }

    // Returns the new tab's index.
    int addTab(QWidget* page, const QString& text);
    // Removes the tab and its page from the stack; the page is not deleted.
    void removeTab(int index);
    void setTabText(int index, const QString& text);
    QString tabText(int index) const;
    int count() const;
    // -1 when no tab is current.
    int currentIndex() const;
    // -1 selects no tab. Emits currentChanged unless signals are blocked.
    void setCurrentIndex(int index);
    // The page of the tab, or null when index is out of range.
    QWidget* widget(int index) const;
    int indexOf(QWidget* page) const;

signals:
    void currentChanged(int index);

private:
    void showPageOf(int index);

    TabBar* m_tabBar;
    QStackedLayout* m_pages;
    QWidget* m_blankPage;
    QMap<int, QWidget*> m_keyToPage;
    int m_nextKey = 1;
    int m_current = -1;
};
