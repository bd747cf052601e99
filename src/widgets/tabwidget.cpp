/*
 * Ties the tab strip to a stack of pages through integer keys: the key stored as a tab's data
 * finds its page in m_pages, so moving tabs needs no change to the map or the stack. User choices
 * arrive from the strip's signal and programmatic ones from setCurrentIndex, and both end in
 * tabBarIndexChanged. The strip's own setters emit nothing, which keeps that path from looping.
 */
#include "widgets/tabwidget.h"

#include "widgets/tabbar.h"
#include "widgets/widgetshost.h"

#include <QStackedLayout>

namespace {
int g_nextKey = 0;
}

TabWidget::TabWidget() : m_tabBar(new TabBar(this)), m_stack(new QStackedLayout)
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(m_tabBar, &TabBar::currentChanged, this, &TabWidget::tabBarIndexChanged);
    connect(m_tabBar, &TabBar::playbackStopRequested, this, &TabWidget::playbackStopRequested);
    connect(m_tabBar, &TabBar::documentsPageRequested, this, &TabWidget::documentsPageRequested);
}

TabWidget::~TabWidget()
{
    // The stack belongs to whatever widget it was placed in; when it was never placed it is ours.
    if (!m_stack->parent())
        delete m_stack;
}

void TabWidget::addTab(QWidget* page, const QString& text)
{
    // The key is attached only after the strip has made its tab; this works because the strip's
    // addTab emits no signal that would look the page up earlier.
    const int key = g_nextKey++;
    m_pages.insert(key, page);
    QFont font(QStringLiteral("arial"), 9);
    font.setBold(true);
    const int index = m_tabBar->addTab(text, font, Qt::white);
    m_stack->addWidget(page);
    m_tabBar->setTabData(index, key);
}

void TabWidget::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    // Read before the removal, because the key goes away with the tab.
    const int key = m_tabBar->tabData(index).toInt();
    const int before = count();
    m_tabBar->removeTab(index);
    // The strip's removeTab returns nothing, so an unchanged count is the sign that it refused;
    // the page must then stay.
    if (count() == before)
        return;
    if (QWidget* page = m_pages.take(key))
        m_stack->removeWidget(page);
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
    return m_tabBar->currentIndex();
}

void TabWidget::setCurrentIndex(int index)
{
    tabBarIndexChanged(index);
}

void TabWidget::setHost(const WidgetsHost* host)
{
    m_host = host;
    m_tabBar->setHost(host);
}

void TabWidget::tabBarIndexChanged(int index)
{
    // Asked before the page or the current tab changes, so the owner stops playback while the old
    // tab is still current.
    if (m_host && m_host->transportState() == WidgetsHost::TransportState::Playing)
        emit playbackStopRequested();
    if (index >= 0) {
        if (QWidget* page = m_pages.value(m_tabBar->tabData(index).toInt()))
            m_stack->setCurrentWidget(page);
    }
    m_tabBar->setCurrentIndex(index);
    emit currentChanged(index);
}

QWidget* TabWidget::widget(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_pages.value(m_tabBar->tabData(index).toInt());
}

int TabWidget::indexOf(QWidget* page) const
{
    for (int i = 0; i < count(); ++i) {
        // Without the test of page, a null argument would match a tab whose page has been
        // destroyed.
        if (page && widget(i) == page)
            return i;
    }
    return -1;
}
