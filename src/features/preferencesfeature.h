#pragma once

#include "featurekit/featurecontext.h"
#include "featurekit/killerfeature.h"

#include <QPointer>

#include <memory>

class QAction;
#include <QDialog>
struct PreferencesForm;

// The user preferences: read from the user settings once, when the feature is created, and kept
// for the run. The preferences dialog (the window's "actionPreferences", F12) writes back what the
// user changed and applies what acts at once (the engine's multi-threading, the metronome volume
// of the open documents). GUI thread only.
class PreferencesFeature : public KillerFeature
{
    Q_OBJECT
public:
    explicit PreferencesFeature(const FeatureServices& services);
    ~PreferencesFeature() override;

    // Reads the kept preferences from the user settings (and applies multi-threading at once).
    void loadSettings();

    bool forceMultiTrackOnHorizontalView() const { return m_forceMultiTrack; }
    // "SmoothCursor": the playing position is marked where it is (true) or at the beat.
    bool smoothCursor() const { return m_smoothCursor; }
    bool playbackWhileEditing() const { return m_editionPlayback; }
    float metronomeVolume() const { return m_metronomeVolume; }

    void setJingleActivated(bool on);
    void setSplashVisible(bool on);
    void setMultiThreading(bool on);
    void setForceMultiTrackOnHorizontalView(bool on);
    // Writes the volume and sets it on the metronome of every open document's conductor.
    void setMetronomeVolume(float volume);
    void setMetronomeFirstBeatAccentuated(bool on);
    void setSmoothCursor(bool on);

    // The open dialog's form while showPreferencesDialog() runs, else null (for tests).
    PreferencesForm* form() const { return m_form.get(); }
    QDialog* dialog() const { return m_dialog; }

public slots:
    void restoreDefaults();
    void openUserTemplatesDirectory();
    void openUserStylesDirectory();
    void openUserPresetsDirectory();
    void showPreferencesDialog();
    void applyChanges();

protected:
    void setEnabled(bool on) override;

private:
    QAction* preferencesAction() const;

    bool m_jingle = true;
    bool m_splash = true;
    bool m_autoLoadLastOpened = true;
    bool m_forceMultiTrack = true;
    float m_metronomeVolume = 0.5f;
    bool m_firstBeatAccentuated = false;
    bool m_smoothCursor = true;
    bool m_multiThreading = true;
    bool m_editionPlayback = false;
    bool m_bassOnChords = false;
    bool m_autoSave = false;
    int m_autoSavePeriodicity = 5;
    bool m_scoreInfoOnCreation = true;
    bool m_defaultStyleOnNewFile = false;
    bool m_defaultStyleOnOpenKvx = false;
    bool m_plnTabVisible = true;

    // What the dialog showed when it opened.
    int m_sliderPosition = 0;
    int m_checkFrequency = 2;
    bool m_checkUpdates = true;

    QPointer<QDialog> m_dialog;
    std::unique_ptr<PreferencesForm> m_form;
};
