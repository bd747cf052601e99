#pragma once

#include "featurekit/featurehost.h"

#include <QWidget>

// A window that stands in for the main window: features are parented to it and find its actions
// by object name. Install it as the current host before creating a feature.
struct TestFeatureHost : FeatureHost
{
    QWidget window;

    TestFeatureHost() { FeatureHost::setCurrent(this); }
    ~TestFeatureHost() override { FeatureHost::setCurrent(nullptr); }

    QObject* featureParent() override { return &window; }
    DocumentView* activeDocumentView() const override { return nullptr; }
    bool hasOpenView(DocumentView*) const override { return false; }
    void applyContext(int) override {}
    void focusActiveRenderer() override {}
    QObject* activeRenderer() const override { return nullptr; }
    bool isTransportAction(QObject*) const override { return false; }
    void clearCurrentBarMessages() override {}
};
