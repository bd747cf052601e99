#pragma once

#include <QList>

class DocumentView;
class FeatureWindow;
class QObject;

// The window side of the feature framework: what the features and the registry's broadcasts
// need from the main window. The main window implements it and hands itself to its features
// (FeatureServices).
class FeatureHost
{
public:
    virtual ~FeatureHost();

    // Parent of every feature: the main window.
    virtual QObject* featureParent() = 0;
    virtual DocumentView* activeDocumentView() const = 0;
    // True when the view is one of the window's open views.
    virtual bool hasOpenView(DocumentView* view) const = 0;
    // The window's open views in the order of their tabs' creation.
    virtual QList<DocumentView*> openDocumentViews() const { return {}; }
    // The window's own part of a context broadcast (panels, transport bar, close action, focus).
    virtual void applyContext(int context) = 0;
    // Gives the keyboard focus to the active view's renderer, when there is one.
    virtual void focusActiveRenderer() = 0;
    // The active view's renderer, or null.
    virtual QObject* activeRenderer() const = 0;
    // True for the rewind, fast-forward, first-bar and last-bar actions.
    virtual bool isTransportAction(QObject* watched) const = 0;
    // Empties the current-bar message lists before a refresh.
    virtual void clearCurrentBarMessages() = 0;
    // The main window's services to features, or null when the host has no such window.
    virtual FeatureWindow* featureWindow() { return nullptr; }
};
