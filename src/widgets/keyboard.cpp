/*
 * Keeps the state behind the instrument view: which picture is shown, the notes on it and the
 * sizes it asks for. A picture setter chooses the kind and replaces the contents, then note
 * operations edit them under m_lock and emit refresh(), which ends in a scheduled repaint. Piano
 * and fretboard share the two note lists, while percussion lights entries that are laid out
 * beforehand. Because the mutex is not recursive, methods that lock must not be called with it
 * held; helpers ending in Locked expect it held.
 */
#include "widgets/keyboard.h"

#include <QFontMetricsF>

#include <algorithm>

namespace {

const QString kPianoPicture = QStringLiteral(":/toolsImages/images/Piano.png");
const QString kFretboardPicture = QStringLiteral(":/toolsImages/images/Guitar/%1/%2.png");
const QString kDroneFretboardPicture =
    QStringLiteral(":/toolsImages/images/Guitar/Classic/5_short_drone.png");
// The fretboard pictures come in one style.
const QString kGuitarStyle = QStringLiteral("Classic");

// Room for the notes of a few chords, so that adding a note on the engine's thread rarely
// allocates.
constexpr std::size_t kNoteReserve = 64;

// A picture that cannot be loaded comes back null, and callers store it as it is. Others are
// converted once to premultiplied ARGB, a format QPainter draws efficiently, instead of at each
// paint.
QImage loadPicture(const QString& path)
{
    QImage image(path);
    if (image.isNull())
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Removes the first match only, so a second note with the same string and fret survives one
// removal. The order of the rest is kept.
template <typename Pred>
bool eraseFirst(std::vector<KeyboardNote>& notes, Pred pred)
{
    const auto it = std::find_if(notes.begin(), notes.end(), pred);
    if (it == notes.end())
        return false;
    notes.erase(it);
    return true;
}

} // namespace

Keyboard::Keyboard(QWidget* parent) : QWidget(parent)
{
    // At least the picture's size; larger when its panel is made larger (paintEvent scales).
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_pianoImage = loadPicture(kPianoPicture);
    // Clearing a vector keeps its capacity, so this reserve outlasts picture changes.
    m_whiteKeyNotes.reserve(kNoteReserve);
    m_blackKeyNotes.reserve(kNoteReserve);
    connect(this, &Keyboard::refresh, this, &Keyboard::requestUpdate);
}

Keyboard::~Keyboard() = default;

void Keyboard::setTrack(const kv::Track* track)
{
    m_track = track;
}

void Keyboard::setColor(const QColor& color)
{
    std::lock_guard lock(m_lock);
    m_color = color;
}

QColor Keyboard::color() const
{
    std::lock_guard lock(m_lock);
    return m_color;
}

void Keyboard::setDimmed(bool dimmed)
{
    m_dimmed = dimmed;
}

void Keyboard::setLeftHanded(bool leftHanded)
{
    m_leftHanded = leftHanded;
    update();
}

// Glyph proportions decide the column widths, so the list is laid out again after every load. When
// loading fails the layout still runs, without clef or heads.
bool Keyboard::loadMusicFont(const QByteArray& svg)
{
    const bool loaded = m_musicFont.load(svg);
    std::lock_guard lock(m_lock);
    layoutUnpitchedLocked();
    return loaded;
}

void Keyboard::setCursorLineSource(CursorLineSource source)
{
    m_cursorLine = std::move(source);
}

void Keyboard::setPiano()
{
    {
        std::lock_guard lock(m_lock);
        m_kind = KindPiano;
        m_whiteKeyNotes.clear();
        m_blackKeyNotes.clear();
    }
    // Called after the inner scope has released the lock, because sizeHint() may take the same
    // lock.
    updateGeometry();
}

void Keyboard::setGuitar(const kv::Track* track, int stringCount, int capoFret, int partialCapoFret,
                         quint8 partialCapoStrings, bool shortDroneString)
{
    {
        std::lock_guard lock(m_lock);
        m_track = track;
        m_stringCount = stringCount;
        // The partial capo's fret is counted from the full capo, not from the nut; capoBars() adds
        // the two.
        m_capo = {capoFret, partialCapoFret, partialCapoStrings};
        m_shortDroneString = shortDroneString;
        m_kind = KindFretboard;
        // The style fills the first placeholder and the string count the second, so six strings
        // load Guitar/Classic/6.png. The short drone picture is fixed and ignores the count.
        m_fretboardImage =
            loadPicture(shortDroneString ? kDroneFretboardPicture
                                         : kFretboardPicture.arg(kGuitarStyle).arg(stringCount));
        // Flipped left to right, to match the x values fretX() gives for a left-handed view.
        m_mirroredFretboardImage = m_fretboardImage.mirrored(true, false);
        m_whiteKeyNotes.clear();
        m_blackKeyNotes.clear();
    }
    updateGeometry();
}

void Keyboard::setUnpitchedInstrument(int staffLineCount, std::vector<UnpitchedEntry> entries)
{
    setUnpitched(KindUnpitchedInstrument, staffLineCount, std::move(entries));
}

void Keyboard::setDrumKit(int staffLineCount, std::vector<UnpitchedEntry> entries)
{
    setUnpitched(KindDrumKit, staffLineCount, std::move(entries));
}

// Entries are prepared and sorted before the lock is taken, which keeps the engine's thread from
// waiting for the sort. The order matters: the glyph name must be filled in and the entries sorted
// before the layout, which looks up each glyph and places columns in list order.
void Keyboard::setUnpitched(Kind kind, int staffLineCount, std::vector<UnpitchedEntry> entries)
{
    for (UnpitchedEntry& entry : entries) {
        if (entry.glyphName.isEmpty())
            entry.glyphName = QStringLiteral("quarter");
        entry.active = false;
        entry.ageMs = -1;
    }
    // Stable, so entries that compare equal keep the order the caller gave them.
    std::stable_sort(entries.begin(), entries.end(), &UnpitchedEntry::lessThan);
    {
        std::lock_guard lock(m_lock);
        m_kind = kind;
        m_staffLineCount = staffLineCount > 1 ? staffLineCount : 1;
        m_unpitchedEntries = std::move(entries);
        layoutUnpitchedLocked();
    }
    updateGeometry();
}

// Call with m_lock held, after any change to the entries, the line count or the music font. It
// measures the glyphs and labels, then lets layoutUnpitched() fill in the columns and each entry's
// rect.
void Keyboard::layoutUnpitchedLocked()
{
    const auto ratio = [this](const QString& element) -> std::optional<double> {
        if (!m_musicFont.isValid() || !m_musicFont.elementExists(element))
            return std::nullopt;
        const QRectF bounds = m_musicFont.boundsOnElement(element);
        // An element without height has no usable ratio; treating it as absent avoids dividing by
        // zero.
        if (bounds.height() <= 0)
            return std::nullopt;
        return bounds.width() / bounds.height();
    };
    const QFontMetricsF metrics(unpitchedLabelFont());
    // Labels read upward, so the widest text sets the height of the label band.
    qreal longest = 0;
    for (const UnpitchedEntry& entry : m_unpitchedEntries)
        longest = qMax(longest, metrics.horizontalAdvance(entry.label()));
    m_unpitchedLayout =
        KeyboardGeometry::layoutUnpitched(m_unpitchedEntries, m_staffLineCount, ratio, longest);
    // The cached staff picture belongs to the old layout; emptying it forces a new drawing.
    m_unpitchedPicture = QImage();
}

void Keyboard::reset()
{
    {
        std::lock_guard lock(m_lock);
        m_capo = {};
    }
    // Outside the scope above because clearNotes() takes the lock itself.
    clearNotes();
}

void Keyboard::clearNotes()
{
    std::lock_guard lock(m_lock);
    switch (m_kind.load()) {
    case KindPiano:
    case KindFretboard:
        m_whiteKeyNotes.clear();
        m_blackKeyNotes.clear();
        break;
    case KindUnpitchedInstrument:
    case KindDrumKit:
        for (UnpitchedEntry& entry : m_unpitchedEntries) {
            entry.active = false;
            // An age of -1 means not lit; ageUnpitchedNotes() skips such entries.
            entry.ageMs = -1;
        }
        break;
    default:
        break;
    }
    emit refresh();
}

// The pointer refers to a member list, so use it only while the lock is still held.
std::pair<std::vector<KeyboardNote>*, int> Keyboard::pianoNotesLocked(int midiKey)
{
    const auto key = KeyboardGeometry::pianoKey(midiKey);
    // The picture may have changed while this thread waited for the lock.
    if (!key || m_kind != KindPiano)
        return {nullptr, 0};
    // MIDI keys 60 and 61 both have index 28; only the choice of list tells them apart.
    return {key->black ? &m_blackKeyNotes : &m_whiteKeyNotes, key->index};
}

void Keyboard::addPitchedNote(int midiKey, const QColor& color, bool filled)
{
    // A cheap early exit without the lock; pianoNotesLocked() checks the kind again once it is
    // held.
    if (m_kind != KindPiano)
        return;
    std::lock_guard lock(m_lock);
    const auto [notes, index] = pianoNotesLocked(midiKey);
    if (!notes)
        return;
    // Comparing the index is enough, since white and black keys have separate lists. A key already
    // shown keeps its first colour and fill.
    const bool shown = std::any_of(notes->begin(), notes->end(),
                                   [&](const KeyboardNote& n) { return n.position == index; });
    if (!shown)
        notes->push_back(KeyboardNote{index, 0, QString(), color, filled});
    emit refresh();
}

void Keyboard::removePitchedNote(int midiKey)
{
    if (m_kind != KindPiano)
        return;
    std::lock_guard lock(m_lock);
    const auto [notes, index] = pianoNotesLocked(midiKey);
    if (!notes)
        return;
    eraseFirst(*notes, [&](const KeyboardNote& n) { return n.position == index; });
    emit refresh();
}

void Keyboard::addStrungNote(const QString& name, int string, int fret, const QColor& color,
                             bool filled, bool replace)
{
    if (m_kind != KindFretboard)
        return;
    // Must come before the lock below, because removeNoteOnString() locks too and would deadlock.
    // The removal and the insertion are therefore two separate locked steps.
    if (replace)
        removeNoteOnString(string);
    std::lock_guard lock(m_lock);
    // The GUI thread may have switched pictures between the first check and the lock; without this
    // second check a fret note could land among piano notes.
    if (m_kind != KindFretboard)
        return;
    // Fretboard notes live in the white-key list, with the fret stored as the position. The
    // black-key list is not used for them.
    m_whiteKeyNotes.push_back(KeyboardNote{fret, string, name, color, filled});
    emit refresh();
}

void Keyboard::removeNoteOnString(int string)
{
    if (m_kind != KindFretboard)
        return;
    std::lock_guard lock(m_lock);
    if (m_kind != KindFretboard)
        return;
    eraseFirst(m_whiteKeyNotes, [&](const KeyboardNote& n) { return n.string == string; });
    emit refresh();
}

void Keyboard::removeStrungNote(int string, int fret)
{
    if (m_kind != KindFretboard)
        return;
    std::lock_guard lock(m_lock);
    if (m_kind != KindFretboard)
        return;
    eraseFirst(m_whiteKeyNotes,
               [&](const KeyboardNote& n) { return n.string == string && n.position == fret; });
    emit refresh();
}

void Keyboard::startUnpitchedNote(int elementId, int variationId, const QColor& color)
{
    const int kind = m_kind;
    if (kind != KindUnpitchedInstrument && kind != KindDrumKit)
        return;
    std::lock_guard lock(m_lock);
    for (UnpitchedEntry& entry : m_unpitchedEntries) {
        if (entry.elementId == elementId && entry.variationId == variationId) {
            entry.active = true;
            entry.color = color;
            // Restarting a lit hit sets its age back to zero, giving it the full time again.
            entry.ageMs = 0;
        }
    }
    emit refresh();
}

void Keyboard::stopUnpitchedNote(int elementId, int variationId)
{
    const int kind = m_kind;
    if (kind != KindUnpitchedInstrument && kind != KindDrumKit)
        return;
    std::lock_guard lock(m_lock);
    const auto it = std::find_if(
        m_unpitchedEntries.begin(), m_unpitchedEntries.end(), [&](const UnpitchedEntry& e) {
            return e.elementId == elementId && e.variationId == variationId;
        });
    if (it != m_unpitchedEntries.end()) {
        it->active = false;
        it->color = m_color;
        it->ageMs = -1;
    }
    emit refresh();
}

// Counts up from the 0 set by startUnpitchedNote(). With steps of 40 ms an entry reaches 40, 80
// and then 120, and goes dark on the third call. The kind is not checked, so entries left from an
// earlier percussion picture also run out while a piano or fretboard is shown.
void Keyboard::ageUnpitchedNotes(int ms)
{
    std::lock_guard lock(m_lock);
    for (UnpitchedEntry& entry : m_unpitchedEntries) {
        if (entry.ageMs < 0)
            continue;
        entry.ageMs += ms;
        if (entry.ageMs >= LitMs) {
            entry.active = false;
            entry.ageMs = -1;
        }
    }
    emit refresh();
}

void Keyboard::clearPreviewNotes()
{
    std::lock_guard lock(m_lock);
    const auto hollow = [](const KeyboardNote& n) { return !n.filled; };
    std::erase_if(m_whiteKeyNotes, hollow);
    std::erase_if(m_blackKeyNotes, hollow);
    emit refresh();
}

std::vector<KeyboardNote> Keyboard::whiteKeyNotes() const
{
    std::lock_guard lock(m_lock);
    return m_whiteKeyNotes;
}

std::vector<KeyboardNote> Keyboard::blackKeyNotes() const
{
    std::lock_guard lock(m_lock);
    return m_blackKeyNotes;
}

std::vector<UnpitchedEntry> Keyboard::unpitchedEntries() const
{
    std::lock_guard lock(m_lock);
    return m_unpitchedEntries;
}

int Keyboard::staffLineCount() const
{
    std::lock_guard lock(m_lock);
    return m_staffLineCount;
}

QSize Keyboard::sizeHint() const
{
    switch (m_kind.load()) {
    case KindNone:
        return QSize(626, 83);
    case KindPiano:
        // One octave picture is repeated nine times: at 84 pixels wide, the hint is 756.
        return QSize(KeyboardGeometry::PianoOctaves * m_pianoImage.width(), m_pianoImage.height());
    case KindFretboard: {
        std::lock_guard lock(m_lock);
        return m_fretboardImage.size();
    }
    case KindUnpitchedInstrument:
    case KindDrumKit: {
        std::lock_guard lock(m_lock);
        return QSize(600, m_unpitchedLayout.height);
    }
    default:
        return QSize(-1, -1);
    }
}

QSize Keyboard::minimumSizeHint() const
{
    // The hint is also the minimum, so a layout does not shrink the view below its picture.
    return sizeHint();
}

// Must not take m_lock: a refresh emitted on the GUI thread calls this directly while the emitter
// still holds it. update() only schedules the paint, which runs later.
void Keyboard::requestUpdate()
{
    update();
}

void Keyboard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    update();
    emit leave();
}
