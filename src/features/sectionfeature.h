#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QMap>
#include <QPointer>

class QAction;
class QMenu;
class QSignalMapper;

namespace kv {
class MasterBar;
class MasterTrack;
class Score;
struct BarSection;
namespace evt {
struct AddBar;
struct AddBars;
struct AnacrusisChanged;
struct ModifyBarRangeAllTracks;
struct RemoveBar;
struct RemoveBars;
struct SetBarSection;
struct UnsetBarSection;
} // namespace evt
} // namespace kv

// Moves the active document's cursor between the score's sections (bars with a rehearsal
// mark) and to any bar: the window's previous-section, next-section and go-to commands, and one
// entry per section in the window's section menu, kept in step with the score while a view is
// attached. GUI thread only.
class SectionFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit SectionFeature(const FeatureServices& services);
    ~SectionFeature() override;

    // "[A] Verse", "[A]", "Verse", or "<Bar:n>" with the bar number the user sees when the
    // section has neither letter nor text.
    static QString sectionLabel(const kv::BarSection& section, int barIndex,
                                const kv::MasterTrack* master);
    // The bar number the user sees (KVBarNumbering): pick-up bars are numbered 0.
    static int shownBarNumber(int barIndex, const kv::MasterTrack* master);

    // Section menu upkeep. The entries stand after the window's own section commands, in bar
    // order; an entry's text is its label with "&" doubled.
    void setSectionAction(int barIndex, const QString& label);
    void removeSectionAction(int barIndex);
    void rebuildSectionActions();
    void clearSectionActions();
    // Bar index to menu entry, in bar order.
    const QMap<int, QAction*>& sectionActions() const { return m_sectionActions; }

    // Score events followed while a view is attached.
    void onEvent(const kv::evt::AnacrusisChanged& event);
    void onEvent(const kv::evt::ModifyBarRangeAllTracks& event);
    void onEvent(const kv::evt::SetBarSection& event);
    void onEvent(const kv::evt::UnsetBarSection& event);
    void onEvent(const kv::evt::AddBar& event);
    void onEvent(const kv::evt::AddBars& event);
    void onEvent(const kv::evt::RemoveBar& event);
    void onEvent(const kv::evt::RemoveBars& event);

public slots:
    // Opens the go-to dialog and moves the cursor to the bar chosen there.
    void goToSectionTriggered();
    // Moves the cursor to the first beat of the bar (0-based index).
    void goToBar(int barIndex);
    // Move to the nearest section before / after the cursor's bar, or the bar being played.
    void previousSectionTriggered();
    void nextSectionTriggered();

protected:
    void attachView(DocumentView* view) override;
    void detachView(DocumentView* view) override;
    void updateUi() override;
    void setEnabled(bool on) override;

private:
    // Score events count while the feature is enabled and attached.
    bool following() const;
    void onSetBarSection(int barIndex, const kv::BarSection* section);
    void connectToScore(kv::Score* score);
    void disconnectFromScore();
    // Removed bars leave the score only after their event: rebuild once they are gone.
    void scheduleRebuild();
    // The attached view's score, when the feature is enabled and has one.
    kv::Score* usableScore() const;
    void goToSection(bool forward);
    void setActionsEnabled(bool on);
    void enableActionsFromCursor();

    QPointer<QAction> m_previousAction;
    QPointer<QAction> m_nextAction;
    QPointer<QAction> m_gotoAction;
    QPointer<QMenu> m_sectionMenu;
    QSignalMapper* m_signalMapper;
    QMap<int, QAction*> m_sectionActions;
    kv::Score* m_score = nullptr;
    bool m_rebuildPending = false;
};
