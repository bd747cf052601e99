#pragma once

#include "widgets/keyboardgeometry.h"
#include "widgets/keyboardnote.h"
#include "widgets/unpitchedentry.h"

#include <QColor>
#include <QImage>
#include <QSvgRenderer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kv {
class Track;
}

// The instrument panel's view: the notes of a track shown on a nine-octave piano, on a
// fretboard, or on a list of the unpitched sounds of a percussion instrument or drum kit.
//
// Threads: the GUI thread sets the picture up, paints and ages the lit drum hits; during
// playback the sound engine's thread adds and removes notes. One lock (not recursive) guards
// the picture kind, the note lists, the unpitched entries and the fretboard values: every note
// operation, every picture setter and every paint holds it for its whole body and emits
// `refresh()` inside it. `refresh()` reaches `requestUpdate()` through an automatic connection,
// so an emission on the engine's thread schedules the repaint on the GUI thread. The picture
// kind and the dimmed flag are atomics that either thread may read without the lock.
//
// keyboard.cpp holds the set-up and the note operations, keyboardpaint.cpp the drawing.
class Keyboard : public QWidget
{
    Q_OBJECT
public:
    enum Kind
    {
        KindNone = 0,
        KindPiano = 1,
        KindFretboard = 2,
        KindUnpitchedInstrument = 3,
        KindDrumKit = 4
    };

    // The staff line the score cursor stands on; nothing when the window shows no score view.
    // Read on the GUI thread while the unpitched list paints.
    using CursorLineSource = std::function<std::optional<int>()>;

    explicit Keyboard(QWidget* parent = nullptr);
    ~Keyboard() override;

    int kind() const { return m_kind.load(); }

    // GUI thread. The track is only told apart from none: without a track the view is gray.
    void setTrack(const kv::Track* track);
    // The cursor voice's colour; a stopped drum hit takes it. Any thread.
    void setColor(const QColor& color);
    QColor color() const;
    // Hollow markers drawn at half opacity. Any thread.
    void setDimmed(bool dimmed);
    // GUI thread: the fretboard is drawn mirrored.
    void setLeftHanded(bool leftHanded);
    bool isLeftHanded() const { return m_leftHanded; }
    // GUI thread: the score's SVG music font (percussion clef and note heads). False when the
    // bytes are no SVG document; the list is then drawn without clef and heads.
    bool loadMusicFont(const QByteArray& svg);
    // GUI thread: where the unpitched list finds the cursor's line.
    void setCursorLineSource(CursorLineSource source);

    // Picture setters, GUI thread. Each empties the notes of the previous picture; none emits
    // `refresh()` (the panel resizes itself after them, which repaints).
    void setPiano();
    // A missing picture for the string count leaves the fretboard picture empty.
    void setGuitar(const kv::Track* track, int stringCount, int capoFret, int partialCapoFret,
                   quint8 partialCapoStrings, bool shortDroneString = false);
    // The columns of one unpitched instrument or of a drum kit, in any order: the view sorts
    // them, names a missing glyph "quarter" and makes every entry dark.
    void setUnpitchedInstrument(int staffLineCount, std::vector<UnpitchedEntry> entries);
    void setDrumKit(int staffLineCount, std::vector<UnpitchedEntry> entries);
    // GUI thread: removes the capo and partial capo, then `clearNotes()`.
    void reset();

    // Note operations: any thread. Each does nothing when the view shows another picture.
    void clearNotes();
    // Piano. Keys outside 12 to 119 are ignored without a refresh; a key already shown is
    // not added twice.
    void addPitchedNote(int midiKey, const QColor& color, bool filled);
    void removePitchedNote(int midiKey);
    // Fretboard. With `replace` the first note already on the string goes first. Several
    // notes may stand on one string and fret.
    void addStrungNote(const QString& name, int string, int fret, const QColor& color, bool filled,
                       bool replace);
    void removeNoteOnString(int string);
    void removeStrungNote(int string, int fret);
    // Unpitched list: lights every entry of the element and variation; a stop darkens the
    // first one only, which takes the view's colour.
    void startUnpitchedNote(int elementId, int variationId, const QColor& color);
    void stopUnpitchedNote(int elementId, int variationId);
    // Any picture: lit entries age by `ms`; one lit for 100 ms or more goes dark.
    void ageUnpitchedNotes(int ms);
    // Erases every hollow (preview) marker.
    void clearPreviewNotes();

    // Copies for the panel and the tests, taken under the lock.
    std::vector<KeyboardNote> whiteKeyNotes() const;
    std::vector<KeyboardNote> blackKeyNotes() const;
    std::vector<UnpitchedEntry> unpitchedEntries() const;
    int staffLineCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // How long a drum hit stays lit unless its note ends earlier.
    static constexpr int LitMs = 100;

signals:
    void refresh();
    // The pointer left the view.
    void leave();

public slots:
    void requestUpdate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setUnpitched(Kind kind, int staffLineCount, std::vector<UnpitchedEntry> entries);
    void layoutUnpitchedLocked();
    // The font of the labels under the unpitched columns.
    static QFont unpitchedLabelFont();
    // The list and white-key index of a piano key; no list when the view shows no piano or the
    // key lies outside it. Called with the lock held.
    std::pair<std::vector<KeyboardNote>*, int> pianoNotesLocked(int midiKey);
    void paintPiano(QPainter& painter);
    void paintFretboard(QPainter& painter);
    void paintUnpitched(QPainter& painter);
    // The list's unchanging part (staff, clef, heads, labels), drawn once per layout and size
    // so that a paint holds the lock only for a copy and the lit entries.
    void drawUnpitchedStaff(qreal ratio);

    mutable std::mutex m_lock;
    std::atomic<int> m_kind{KindNone};
    const kv::Track* m_track = nullptr;
    QColor m_color;
    std::atomic<bool> m_dimmed{false};
    std::vector<KeyboardNote> m_whiteKeyNotes;
    std::vector<KeyboardNote> m_blackKeyNotes;
    QImage m_pianoImage;
    bool m_leftHanded = false;
    QImage m_fretboardImage;
    QImage m_mirroredFretboardImage;
    int m_stringCount = 0;
    KeyboardGeometry::Capo m_capo;
    bool m_shortDroneString = false;
    QSvgRenderer m_musicFont;
    int m_staffLineCount = 1;
    std::vector<UnpitchedEntry> m_unpitchedEntries;
    KeyboardGeometry::UnpitchedLayout m_unpitchedLayout;
    QImage m_unpitchedPicture;
    CursorLineSource m_cursorLine;
};
