#pragma once

#include "playback/fretboardsetup.h"
#include "widgets/keyboard.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <mutex>

class CustomComboBox;
class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRect;

namespace kv {
class GuitarTuning;
class Instrument;
class Track;
} // namespace kv

// The floating instrument panel: a tool window of the main window holding the instrument view
// under a row of controls (cursor buttons, show mode, instrument type, left-handed switch, a hint
// and "Scales"). It keeps the user's choices and its place in the user settings, decides which
// picture shows a track type, names the notes it places on the fretboard and passes every other
// note operation to the view.
//
// Threads: the widgets and slots live on the GUI thread. While the score plays, the engine's
// thread calls showMode(), effectiveType(), addStrungNote() and the pass-through note operations;
// what they read of the panel's choices (mode, type, fretboard) is one snapshot that the GUI
// thread replaces whole under a short lock.
class KeyboardController : public QWidget
{
    Q_OBJECT
public:
    enum ShowMode
    {
        ShowBeat = 0,
        ShowBeatAndBar = 1,
        ShowBeatAndNextBeat = 2,
        ShowBeatAndScale = 3
    };
    Q_ENUM(ShowMode)
    enum ShowType
    {
        TypeAuto = 0,
        TypeGuitar = 1,
        TypeKeyboard = 2
    };
    Q_ENUM(ShowType)

    // The user settings of the panel.
    static const QString TypeKey;
    static const QString PositionKey;
    static const QString VisibilityKey;
    static const QString LeftHandedKey;

    // The window's actions the panel works with: the panel action is checked while the panel
    // shows, the "Scales" button triggers the scales action. Either may be missing.
    struct WindowActions
    {
        QAction* panel = nullptr;
        QAction* scales = nullptr;
    };

    // Parent: the main window.
    KeyboardController(QWidget* parent, WindowActions actions);
    ~KeyboardController() override;

    // The family a track or note of `instrumentType` is shown as under a type choice: stringed
    // (0x100, also for a stringed instrument's combined 0x300) or pitched (0x200), which the
    // guitar and keyboard choices force; unpitched and drum-kit types are returned as they are.
    static int effectiveType(int instrumentType, ShowType showType);
    // Where a panel stored at `stored` is shown: at least 20 pixels from the left and top, at
    // most 300 pixels left of the last screen's right edge and 200 above its own screen's bottom.
    static QPoint clampedPosition(QPoint stored, const QRect& lastScreen, const QRect& ownScreen);

    // Any thread.
    ShowMode showMode() const;
    ShowType showType() const;
    int effectiveType(int instrumentType) const;
    FretboardSetup fretboard() const;

    // Pictures, GUI thread: each sets the controls up for the picture and resizes the panel.
    void showPiano();
    void showGuitar(const kv::Track* track, const kv::GuitarTuning& tuning, int capoFret,
                    int partialCapoFret, unsigned partialCapoStrings);
    void showDrumKit(const kv::Instrument& instrument);
    void showUnpitchedInstrument(const kv::Instrument& instrument);

    // GUI thread.
    void setTrack(const kv::Track* track);
    // Removes the capo and partial capo, then clears the notes.
    void reset();
    bool loadMusicFont(const QByteArray& svg);
    // Where the unpitched list finds the score cursor's line.
    void setCursorLineSource(Keyboard::CursorLineSource source);
    // Stores the panel's position: where it stands, or where it would first be shown.
    void storePosition() const;

    // Note operations, any thread.
    void setColor(const QColor& color);
    void setDimmed(bool dimmed);
    void clearNotes();
    void addPitchedNote(int midiKey, const QColor& color, bool filled);
    void removePitchedNote(int midiKey);
    // Names the note on the fretboard shown (capo, partial capo and drone string raise its fret)
    // and places it there.
    void addStrungNote(int string, int fret, const QColor& color, bool filled, bool replace);
    void removeStrungNote(int string, int fret);
    void startUnpitchedNote(int elementId, int variationId, const QColor& color);
    void stopUnpitchedNote(int elementId, int variationId);
    void clearPreviewNotes();

    Keyboard& keyboard() { return m_keyboard; }
    const QString& hintText() const { return m_hintText; }

    // Showing moves the panel to its stored, clamped position; hiding stores the position. Both
    // check the main window's action and store the visibility.
    void setVisible(bool visible) override;

signals:
    void showModeChanged(KeyboardController::ShowMode mode);
    void showTypeChanged(KeyboardController::ShowType type);
    void cursorPreviousBeat();
    void cursorNextBeat();

public slots:
    void modeIndexChanged(int index);
    void typeIndexChanged(int index);
    void leftHandedChanged(bool checked);
    void keyboardLeaved();
    // Ages the lit drum hits by the interval of the timer that calls it.
    void updateUnpitchedNotes();

private:
    enum class Controls
    {
        Piano,
        Fretboard,
        Unpitched
    };
    // What the engine's thread reads, replaced whole.
    struct Choices
    {
        ShowMode showMode = ShowBeat;
        ShowType showType = TypeAuto;
        FretboardSetup fretboard;
    };

    Choices choices() const;
    template <typename F>
    void changeChoices(F change);
    void setControls(Controls controls);
    void resizeToContents();
    QPoint defaultPosition() const;

    Keyboard m_keyboard;
    QString m_hintText;
    QHBoxLayout* m_controlsLayout = nullptr;
    QPushButton* m_previousButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    CustomComboBox* m_modeCombo = nullptr;
    CustomComboBox* m_typeCombo = nullptr;
    QCheckBox* m_leftHandedCheck = nullptr;
    QLabel* m_hintLabel = nullptr;
    QPushButton* m_scalesButton = nullptr;
    QPointer<QAction> m_panelAction;
    QPointer<QAction> m_scalesAction;
    mutable std::mutex m_choicesLock;
    Choices m_choices;
    // The panel has been shown once: its position is its own.
    bool m_placed = false;
};
