#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"
#include "features/displayhost.h"

#include <QPointer>
#include <QPushButton>

#include <memory>

namespace Ui {
class KorvalinWindow;
}

class Document;
class QAction;
class QActionGroup;
class QMenu;

namespace kv {
class Score;
namespace evt {
struct TrackShortNameChanged;
}
} // namespace kv

// Ties the window's view commands to the active document view: the five display modes, the
// multitrack, mini-browser and design-mode switches. Owns three buttons of the transport bar:
// the display-mode button with its menu, the multitrack button and the change-track button
// (shown in full screen only) with a menu of the score's tracks. The mode actions' check marks
// follow the attached view's renderer without triggering them. GUI thread only.
class DisplayModeFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit DisplayModeFeature(const FeatureServices& services);
    ~DisplayModeFeature() override;

    // Outside full screen the change-track button hides; in full screen it shows for a view with
    // a score, enabled while the score has tracks (otherwise disabled and blank).
    void updateChangeTrackButton();

    QPushButton* displayModeButton() const { return m_displayModeButton; }
    QPushButton* changeTrackButton() const { return m_changeTrackButton; }
    QMenu* displayModeMenu() const { return m_displayModeMenu.get(); }
    // The menu of the attached view's tracks: "1. Lead", "2. Keys" ... (the short name alone for
    // a single track), the cursor's track checked, each entry's data its track index. Null
    // without a view with a score.
    std::unique_ptr<QMenu> makeChangeTrackMenu() const;

    // Score event: the change-track button shows the renamed track's short name.
    void onEvent(const kv::evt::TrackShortNameChanged& event);

public slots:
    // Opens the display-mode menu above the button, bottom edges aligned.
    void openDisplayModeMenu();
    // Opens the track menu at the button; the chosen track becomes the cursor's.
    void openChangeTrackMenu();

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;
    void updateUi() override;
    void setEnabled(bool on) override;

private:
    // A window action, by its member of the window's form; null without a window.
    using FormAction = QAction* Ui::KorvalinWindow::*;
    QAction* action(FormAction member) const;
    // The mode actions in the group's order: page, two by column, parchment, vertical screen,
    // horizontal screen.
    QList<QAction*> modeActions() const;
    // Checks the mode action of the attached view's renderer.
    void checkRendererMode();
    // The display-mode button takes the checked mode action's icon.
    void showCheckedModeIcon();
    void connectActions(DocumentView* view);
    void disconnectActions(DocumentView* view);
    void setTrackButtonText(const QString& text);
    void unsubscribe();

    QActionGroup* m_modeGroup = nullptr;
    // The buttons live in the transport bar, which the window deletes before its features.
    QPointer<QPushButton> m_displayModeButton;
    std::unique_ptr<QMenu> m_displayModeMenu;
    QPointer<QPushButton> m_changeTrackButton;
    QPointer<QWidget> m_multitrackButton;
    // The score followed for short names, and its document: views, documents and scores go
    // before the window's features, so the score is left alone once its document is gone.
    kv::Score* m_subscribedScore = nullptr;
    QPointer<Document> m_subscribedDocument;
};
