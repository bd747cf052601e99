#pragma once

#include "featurekit/featureservices.h"

#include <QMetaObject>
#include <QObject>

class DocumentView;
class FeatureWindow;
class MessagePresenter;
class QAction;
class QEvent;

namespace Ui {
class KorvalinWindow;
}

// One of the window form's actions, named by its member: `&Ui::KorvalinWindow::actionPreferences`.
using WindowAction = QAction* Ui::KorvalinWindow::*;

// Base of every feature: an object that owns one area of the program's commands. The main
// window drives all features through context, view, refresh and event broadcasts.
// Everything runs on the GUI thread.
class KillerFeature : public QObject
{
    Q_OBJECT
public:
    // The parent is the host's window (none without a host).
    KillerFeature(const FeatureServices& services, int availability, bool enabled);
    ~KillerFeature() override;

    virtual bool isEnabled() const;
    virtual void enable(bool on);
    virtual void setContext(int context);
    virtual bool isAvailableIn(int context) const;
    virtual void setAvailableContexts(int mask);
    virtual int context() const;
    // Renderer input events; returning true consumes the event.
    virtual bool filterEvent(QEvent* event);

    // Attaches to newView, detaching from the old one first; ignored while disabled. A view
    // deleted while attached is detached first, whether the feature is enabled or not.
    void setDocumentView(DocumentView* newView);
    // Calls updateUi when enabled and attached.
    void refresh();

    DocumentView* documentView() const { return m_view; }
    int availability() const { return m_availability; }
    // What the feature was handed when it was made.
    const FeatureServices& services() const { return m_services; }

protected:
    // The host's main window, or null when there is none.
    FeatureWindow* window() const;
    // The window form's action behind `member`, or null when there is no window or form yet.
    QAction* windowAction(WindowAction member) const;
    // The presenter of the feature's message boxes and file dialogs (services().messages, or
    // one that shows nothing).
    MessagePresenter& messages() const;
    // Subscribe to the view and its document here.
    virtual void attachView(DocumentView* view);
    // Unsubscribe here.
    virtual void detachView(DocumentView* view);
    // Refresh actions and widgets from the attached view.
    virtual void updateUi();
    virtual void contextChanged(int context);
    // Enable or disable the feature's actions and widgets.
    virtual void setEnabled(bool on);

private:
    // Attaches to view (or to none) without looking at the enabled flag.
    void follow(DocumentView* view);
    void viewDeleted(DocumentView* view);

    FeatureServices m_services;
    DocumentView* m_view = nullptr;
    QMetaObject::Connection m_viewDeletion;
    int m_availability = 0;
    bool m_enabled = true;
    int m_context = 0;
};
