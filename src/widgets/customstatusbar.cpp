/*
 * Lays out the status bar as cells, spacer and grip, and follows the state of the top-level window
 * through an event filter. The filter is installed on construction and checked again at each show,
 * because the bar may have moved to another window in between.
 */
#include "widgets/customstatusbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSizeGrip>
#include <QSpacerItem>

namespace {

constexpr int BarHeight = 20;

} // namespace

CustomStatusBar::CustomStatusBar(QWidget* parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)),
      m_spacer(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum)),
      m_sizeGrip(new QSizeGrip(this))
{
    setObjectName(QStringLiteral("customStatusBar"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_sizeGrip->setFixedSize(BarHeight, BarHeight);
    m_layout->addItem(m_spacer);
    m_layout->addWidget(m_sizeGrip);
    watchWindow();
}

CustomStatusBar::~CustomStatusBar()
{
    // The guarded pointer is null if the window has already been destroyed.
    if (m_window)
        m_window->removeEventFilter(this);
}

void CustomStatusBar::insertItem(QWidget* item)
{
    // The spacer and the grip are the last two items, so count minus 2 is the spacer's index: with
    // two cells the count is 4 and the new cell goes in at 2.
    m_layout->insertWidget(m_layout->count() - 2, item);
}

void CustomStatusBar::setSpacerPolicy(QSizePolicy::Policy horizontal)
{
    m_spacer->changeSize(0, 0, horizontal, QSizePolicy::Minimum);
}

QSize CustomStatusBar::sizeHint() const
{
    return {window()->width(), BarHeight};
}

bool CustomStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    // The grip is of no use on a maximized window. The event goes on to the window.
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        m_sizeGrip->setVisible(!m_window->isMaximized());
    return QWidget::eventFilter(watched, event);
}

void CustomStatusBar::paintEvent(QPaintEvent*) {}

void CustomStatusBar::showEvent(QShowEvent* event)
{
    watchWindow();
    QWidget::showEvent(event);
}

void CustomStatusBar::watchWindow()
{
    QWidget* top = window();
    // A bar without a parent is its own window and is not watched; an unchanged window keeps its
    // filter.
    if (top == this || top == m_window)
        return;
    // The filter must leave the old window first, or its state changes would keep arriving here.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    m_window->installEventFilter(this);
}
