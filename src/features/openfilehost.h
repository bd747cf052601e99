#pragma once

class Document;
class DocumentView;
class KVRendererStylesheet;
class QString;

// What the open-file feature needs of the main window: its document tabs, the waiting widget and
// the transport. The main window implements it and hands itself to its features
// (FeatureServices); without one the feature opens nothing. GUI thread only.
class OpenFileHost
{
public:
    virtual ~OpenFileHost();

    // The open document views, in the order of the window's list.
    virtual int documentViewCount() const = 0;
    virtual DocumentView* documentView(int index) const = 0;
    // Makes the tab of the view at `index` the current one.
    virtual void activateDocumentView(int index) = 0;
    // Opens a tab for a loaded document, which becomes the active view; the view takes the
    // document. Null when no tab could be opened: the document then stays the caller's, unless
    // the window closed while the tab was being opened and the document went with its tab.
    virtual DocumentView* addDocumentView(Document* document,
                                          const KVRendererStylesheet* stylesheet) = 0;
    // Broadcasts the loading context and starts the spinner; hiding it broadcasts the document
    // context again.
    virtual void showWaitingWidget(const QString& text) = 0;
    virtual void hideWaitingWidget() = 0;
    // Asks the transport to stop playing; nothing without a transport.
    virtual void stopPlayback() = 0;
};
