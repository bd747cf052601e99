#pragma once

class TabBar;

// What the skinned widgets may ask of the window: the transport's state, the active document's
// index and the window's document tabs. Widgets only read it; what they want done they emit as
// signals. The main window implements it and hands itself to the widgets that ask (setHost);
// without one the widgets act as in a window without a transport or a document. GUI thread.
class WidgetsHost
{
public:
    enum class TransportState
    {
        Missing, // the window has no transport
        Stopped,
        Playing,
        Loading,
    };

    virtual ~WidgetsHost();

    virtual TransportState transportState() const = 0;
    // The window's index of its active document view; -1 when none.
    virtual int activeDocumentViewIndex() const = 0;
    // The window's document tab strip, or null.
    virtual TabBar* documentTabBar() const = 0;
};
