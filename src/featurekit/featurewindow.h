#pragma once

#include <Qt>

class CustomStatusBar;
class QBoxLayout;
class DocumentView;
class QAction;
class QKeySequence;
class QWidget;
class TabWidget;

namespace Ui {
class KorvalinWindow;
}

// What features need of the main window itself: its form's actions, its pages and panels, and
// closing it. The main window implements it; a host without a window (tests, tools) offers
// none, and features then leave the window alone. GUI thread only.
class FeatureWindow
{
public:
    virtual ~FeatureWindow();

    // The form with the window's actions and menus; null before the window is initialised.
    virtual Ui::KorvalinWindow* ui() const = 0;
    virtual DocumentView* activeDocumentView() const = 0;
    virtual int documentViewCount() const = 0;

    // Pages of the central area: the document tabs, or a page of a feature (the library).
    virtual void setCurrentPage(QWidget* page) = 0;
    virtual QWidget* documentsPage() const = 0;
    virtual TabWidget* tabWidget() const = 0;
    virtual CustomStatusBar* customStatusBar() const = 0;
    // The bar under the score; features make their controls its children and it places them by
    // object name. Null before the window has built it.
    virtual QWidget* transportBar() const = 0;
    // The row of the top bar that holds the document tabs; features insert their controls
    // there. Null when the window has none.
    virtual QBoxLayout* topBarLayout() const { return nullptr; }
    // Broadcasts a context to every feature and the window.
    virtual void setContext(int /*context*/) {}
    // Gives the action its key through the application's shortcut handler.
    virtual void registerShortcut(QAction* action, const QKeySequence& keys,
                                  Qt::ShortcutContext context) = 0;
    virtual bool isWindowFullScreen() const = 0;
    // Stops playback through the transport.
    virtual void stopPlayback() = 0;

    // Asks about every modified document; false when the user cancelled or a save failed.
    virtual bool askToSaveModifiedDocuments() = 0;
    // Closes the window; with `withoutSaving` no question about modified documents is asked.
    virtual void closeWindow(bool withoutSaving) = 0;
};
