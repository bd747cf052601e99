#include "widgets/tabwidget.h"

#include "widgets/tabbar.h"

#include <QStackedLayout>

TabWidget::TabWidget()
    : m_tabBar(new TabBar(this)), m_pages(new QStackedLayout), m_blankPage(new QWidget)
{
    // The stack always holds a blank page, shown while no tab is current.
    m_pages->addWidget(m_blankPage);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index == m_current)
            return;
        m_current = index;
        showPageOf(index);
        if (!signalsBlocked())
            emit currentChanged(index);
    });
}

TabWidget::~TabWidget()
{
    // The stack and its pages belong to whatever widget it was placed in; when it was never
    // placed it is ours.
    if (!m_pages->parent())
        delete m_pages;
    if (!m_blankPage->parent())
        delete m_blankPage;
}

int TabWidget::addTab(QWidget* page, const QString& text)
{
    const int key = m_nextKey++;
    m_keyToPage.insert(key, page);
    m_pages->addWidget(page);
    const QSignalBlocker block(m_tabBar);
    const int index = m_tabBar->addTab(text);
    m_tabBar->setTabData(index, key);
    if (m_current < 0)
        m_tabBar->setCurrentIndex(-1);
    else
        m_tabBar->setCurrentIndex(m_current);
    return index;
}

void TabWidget::removeTab(int index)
{
    if (index < 0 || index >= m_tabBar->count())
        return;
    const int key = m_tabBar->tabData(index).toInt();
    QWidget* page = m_keyToPage.take(key);
    if (page)
        m_pages->removeWidget(page);
    const QSignalBlocker block(m_tabBar);
    m_tabBar->removeTab(index);
    m_current = m_tabBar->currentIndex();
    showPageOf(m_current);
}

void TabWidget::setTabText(int index, const QString& text)
{
    m_tabBar->setTabText(index, text);
}

QString TabWidget::tabText(int index) const
{
    return m_tabBar->tabText(index);
}

int TabWidget::count() const
{
    return m_tabBar->count();
}

int TabWidget::currentIndex() const
{
    return m_current;
}

void TabWidget::setCurrentIndex(int index)
{
    if (index < -1 || index >= m_tabBar->count())
        return;
    if (index == m_current)
        return;
    {
        const QSignalBlocker block(m_tabBar);
        m_tabBar->setCurrentIndex(index);
    }
    m_current = index;
    showPageOf(index);
    if (!signalsBlocked())
        emit currentChanged(index);
}

QWidget* TabWidget::widget(int index) const
{
    if (index < 0 || index >= m_tabBar->count())
        return nullptr;
    return m_keyToPage.value(m_tabBar->tabData(index).toInt(), nullptr);
}

int TabWidget::indexOf(QWidget* page) const
{
    for (int i = 0; i < m_tabBar->count(); ++i) {
        if (widget(i) == page)
            return i;
    }
    return -1;
}

void TabWidget::showPageOf(int index)
{
    QWidget* page = widget(index);
    m_pages->setCurrentWidget(page ? page : m_blankPage);
}
