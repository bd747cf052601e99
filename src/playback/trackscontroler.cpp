#include "playback/trackscontroler.h"

#include <QWidget>

TracksControler::TracksControler(KorvalinWindow* window) : m_window(window)
{
    m_mainWidget = new QWidget;
    m_mainWidget->setObjectName(QStringLiteral("tracksPanel"));
    m_mainWidget->setMinimumHeight(60);
    m_mainWidget->setAttribute(Qt::WA_StyledBackground);
    m_mainWidget->setStyleSheet(QStringLiteral("#tracksPanel {background-color: #4a4a4a;}"));
}

TracksControler::~TracksControler() = default;

void TracksControler::show()
{
    m_mainWidget->show();
}

void TracksControler::hide()
{
    m_mainWidget->hide();
}

bool TracksControler::isVisible() const
{
    return !m_mainWidget->isHidden();
}

void TracksControler::setCurrentBar(int bar)
{
    if (bar == m_currentBar)
        return;
    m_currentBar = bar;
    m_mainWidget->update();
}

void TracksControler::setDocumentView(DocumentView* view)
{
    m_view = view;
    m_currentBar = -1;
    m_mainWidget->update();
}
