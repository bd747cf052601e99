#pragma once

#include "playback/relativetempo.h"
#include "widgets/checkboxcombobox.h"
#include "widgets/tabbar.h"
#include "widgets/tabwidget.h"
#include "widgets/widgetshost.h"

#include <QStringList>

// A window stand-in for the widgets: the transport state and the active document are set by
// the test; it answers the widgets' requests as the window does and records each of them.
class FakeWidgetsHost : public WidgetsHost
{
public:
    TransportState transportState() const override { return state; }
    int activeDocumentViewIndex() const override { return activeIndex; }
    TabBar* documentTabBar() const override { return tabBar; }

    // Hands itself to a widget and takes its requests, as the window does.
    void listen(TabBar& bar)
    {
        bar.setHost(this);
        QObject::connect(&bar, &TabBar::playbackStopRequested, [this] { stopPlayback(); });
        QObject::connect(&bar, &TabBar::documentsPageRequested, [this] { showDocumentsPage(); });
    }
    void listen(TabWidget& tabs)
    {
        tabs.setHost(this);
        QObject::connect(&tabs, &TabWidget::playbackStopRequested, [this] { stopPlayback(); });
        QObject::connect(&tabs, &TabWidget::documentsPageRequested,
                         [this] { showDocumentsPage(); });
    }
    // The chosen speed goes to the active document's conductor, when there is one.
    void listen(CheckBoxComboBox& box)
    {
        QObject::connect(&box, &CheckBoxComboBox::tempoCoeffChosen, [this](float coefficient) {
            if (conductor)
                applyRelativeTempo(*conductor, coefficient);
        });
    }

    void stopPlayback()
    {
        calls << QStringLiteral("stop");
        if (state == TransportState::Playing)
            state = TransportState::Stopped;
    }
    void showDocumentsPage() { calls << QStringLiteral("documents"); }

    TransportState state = TransportState::Stopped;
    int activeIndex = -1;
    wyn::Conductor* conductor = nullptr;
    TabBar* tabBar = nullptr;
    QStringList calls;
};
