#pragma once

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QVector>

#include <memory>

class Document;
class DocumentView;
class QAction;
class QActionGroup;
class QMenu;
class ZoomFeature;

namespace kv {
class Score;
}

// The zoom feature's state and work: the zoom button (object name "zoom") in the transport bar,
// its menu of 14 entries whose positions are the view's zoom indexes (0-10 the zoom table, 11 fit
// width, 12 fit height, 13 fit page) and the subscription to the score's view events. Watches
// the main window's resizes, which change the fit zooms. GUI thread only.
class ZoomFeaturePrivate : public QObject
{
    Q_OBJECT
public:
    explicit ZoomFeaturePrivate(ZoomFeature* feature);
    ~ZoomFeaturePrivate() override;

    // Subscribes to the view's score while the feature is enabled.
    void attachView(DocumentView* view);
    void detachView(DocumentView* view);
    // The button shows the active view's zoom ("87%", "33.3333%") and the menu checks the entry
    // of the view's zoom index; a table index whose factor is not the zoom checks nothing.
    void updateZoom();

    QPushButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu.get(); }
    const QVector<QAction*>& menuActions() const { return m_actions; }
    // The zoom index of the checked entry, -1 when none is checked.
    int checkedIndex() const;
    kv::Score* subscribedScore() const { return m_score; }

    // Score-view events: the button is refreshed.
    template <typename E>
    void onEvent(const E&);

public slots:
    // Opens the menu above the button, bottom edges aligned, and applies the chosen entry.
    void openZoomMenu();
    // Applies a zoom index to the active view.
    void zoomFactorIndexChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isFeatureEnabled() const;
    // The window's active view, or null.
    DocumentView* activeView() const;
    void subscribe(Document* document);
    void unsubscribe();

    // The followed score and its document: views, documents and scores go before the window's
    // features, so the score is left alone once its document is gone.
    kv::Score* m_score = nullptr;
    // The attached view's zoom changes refresh the button.
    QMetaObject::Connection m_viewZoom;
    QPointer<Document> m_document;
    // The button lives in the transport bar, which the window deletes before its features.
    QPointer<QPushButton> m_button;
    std::unique_ptr<QMenu> m_menu;
    QVector<QAction*> m_actions;
    ZoomFeature* m_feature;
    QActionGroup* m_group = nullptr;
    QPointer<QWidget> m_watchedWindow;
};
