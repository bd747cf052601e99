#pragma once

#include "widgets/widgetshost.h"

#include <QStringList>

// A window stand-in for the widgets: the transport state and the active document are set by
// the test; every call the widgets make is recorded.
class FakeWidgetsHost : public WidgetsHost
{
public:
    FakeWidgetsHost() { WidgetsHost::setCurrent(this); }
    ~FakeWidgetsHost() override = default;

    TransportState transportState() const override { return state; }
    void stopPlayback() override
    {
        calls << QStringLiteral("stop");
        if (state == TransportState::Playing)
            state = TransportState::Stopped;
    }
    int activeDocumentViewIndex() const override { return activeIndex; }
    void showDocumentsPage() override { calls << QStringLiteral("documents"); }
    wyn::Conductor* activeConductor() const override { return conductor; }
    TabBar* documentTabBar() const override { return tabBar; }

    TransportState state = TransportState::Stopped;
    int activeIndex = -1;
    wyn::Conductor* conductor = nullptr;
    TabBar* tabBar = nullptr;
    QStringList calls;
};
