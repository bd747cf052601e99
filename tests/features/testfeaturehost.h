#pragma once

#include "featurekit/featurehost.h"
#include "featurekit/featurewindow.h"
#include "featurekit/korvalinwindowform.h"

#include <QMainWindow>

// A window that stands in for the main window: features are parented to it and reach the
// window's real actions through its form. Hand services() to each feature made for it.
struct TestFeatureHost : FeatureHost, FeatureWindow
{
    QMainWindow window;
    Ui::KorvalinWindow form;

    TestFeatureHost() { form.setupUi(&window); }

    QObject* featureParent() override { return &window; }
    DocumentView* activeDocumentView() const override { return nullptr; }
    bool hasOpenView(DocumentView*) const override { return false; }
    void applyContext(int) override {}
    void focusActiveRenderer() override {}
    QObject* activeRenderer() const override { return nullptr; }
    bool isTransportAction(QObject*) const override { return false; }
    void clearCurrentBarMessages() override {}
    FeatureWindow* featureWindow() override { return this; }
    // What a feature made for this window is handed.
    FeatureServices services() { return {.host = this}; }

    Ui::KorvalinWindow* ui() const override { return const_cast<Ui::KorvalinWindow*>(&form); }
    int documentViewCount() const override { return 0; }
    void setCurrentPage(QWidget*) override {}
    QWidget* documentsPage() const override { return nullptr; }
    TabWidget* tabWidget() const override { return nullptr; }
    CustomStatusBar* customStatusBar() const override { return nullptr; }
    QWidget* transportBar() const override { return nullptr; }
    void registerShortcut(QAction*, const QKeySequence&, Qt::ShortcutContext) override {}
    bool isWindowFullScreen() const override { return false; }
    void stopPlayback() override {}
    bool askToSaveModifiedDocuments() override { return true; }
    void closeWindow(bool) override {}
};
