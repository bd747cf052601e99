#pragma once

class FeatureRegistry;
class QAction;
class QWidget;
class ShortcutsHandler;

// The window side of the display features (display modes, zoom, full screen, tracks view): the
// window actions they drive, the bar their buttons live in and the window state they switch.
// The main window implements it and registers itself as current; with no current host those
// features have nothing to drive. GUI thread only.
class DisplayHost
{
public:
    // The window actions the display features use.
    enum class Action
    {
        ViewModePage,
        ViewModePageTwoByColumn,
        ViewModeParchment,
        ViewModeVerticalScreen,
        ViewModeHorizontalScreen,
        EnableBrowser,
        Multitrack,
        DesignMode,
        FullScreen,
        ReduceTracksView,
    };

    virtual ~DisplayHost();

    // The window's action, or null before the window has built its actions.
    virtual QAction* windowAction(Action action) const = 0;
    // The main window: watched for resizes, its full-screen state read, parent of window-wide
    // actions.
    virtual QWidget* mainWindow() = 0;
    // The bar under the score that places the display, zoom and track buttons by object name;
    // null before the window has built it.
    virtual QWidget* transportBar() const = 0;
    // The window's features, to reach one feature from another.
    virtual FeatureRegistry* windowFeatures() = 0;
    virtual ShortcutsHandler* shortcutsHandler() const = 0;
    // Switches the window in or out of full screen, with its bars and panels.
    virtual void toggleFullScreen() = 0;
    // Hides the tracks panel when the reduce-tracks-view action is checked, else shows it.
    virtual void applyReduceTracksView() = 0;

    static DisplayHost* current();
    static void setCurrent(DisplayHost* host);
};
