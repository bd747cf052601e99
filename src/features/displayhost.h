#pragma once

#include <Qt>

class FeatureRegistry;
class QAction;
class QKeySequence;
class QWidget;
class TracksControler;

// What the display features (display modes, zoom, full screen, tracks view) need of the main
// window beyond its actions: the bar their buttons live in, the window's size and full-screen
// state, the other features, keyboard shortcuts and the full-screen and tracks-panel switches.
// The main window implements it and hands itself to its features (FeatureServices); without
// one those features have nothing to drive. GUI thread only.
class DisplayHost
{
public:
    virtual ~DisplayHost();

    // The main window: watched for resizes, parent of window-wide actions.
    virtual QWidget* mainWindow() = 0;
    // The bar under the score that places the display, zoom and track buttons by object name;
    // null before the window has built it.
    virtual QWidget* transportBar() const = 0;
    // The window's features, to reach one feature from another.
    virtual FeatureRegistry* windowFeatures() = 0;
    // Gives the action its key through the application's shortcut handler, or takes it away.
    virtual void registerShortcut(QAction* action, const QKeySequence& keys,
                                  Qt::ShortcutContext context) = 0;
    virtual void unregisterShortcut(QAction* action) = 0;
    // Switches the window in or out of full screen, with its bars and panels.
    virtual void toggleFullScreen() = 0;
    // The tracks panel's controller; null before the window has built it.
    virtual TracksControler* tracksControler() const { return nullptr; }
    // Hides the tracks panel when the reduce-tracks-view action is checked, else shows it.
    virtual void applyReduceTracksView() = 0;
};
