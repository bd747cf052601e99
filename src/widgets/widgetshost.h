#pragma once

class TabBar;
namespace wyn {
class Conductor;
}

// The window side of the skinned widgets: the transport's state, the active document and the
// window's document tabs. The main window implements it and registers itself as current; with
// no current host the widgets act as in a window without a transport or a document. GUI thread.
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
    // Stops playback through the transport.
    virtual void stopPlayback() = 0;
    // The window's index of its active document view; -1 when none.
    virtual int activeDocumentViewIndex() const = 0;
    // Shows the page that holds the document tabs.
    virtual void showDocumentsPage() = 0;
    // The active document's conductor, or null.
    virtual wyn::Conductor* activeConductor() const = 0;
    // The window's document tab strip, or null.
    virtual TabBar* documentTabBar() const = 0;

    static WidgetsHost* current();
    static void setCurrent(WidgetsHost* host);
};
