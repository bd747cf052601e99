// The notation part of a bar's layout cache: every record of the bar's entries, written as
// 32-bit integers and read back in the same order. Model objects (the bar, the notes) are
// written as indexes into the score, never as addresses, so an entry stays meaningful on any
// platform and resolves to nothing rather than to freed memory when the score changed.

#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/track.h"
#include "kv/voice.h"

#include <algorithm>
#include <bit>

namespace {

// Flag bits 20 to 30 in the cache's order: 23..30 move down to 20..27, 22 to 28, 20 and 21 up
// to 29 and 30. Bit 31 stays where it is.
unsigned packFlags(unsigned flags)
{
    // Bits 0 to 19 keep their places, so the moves below concern bits 20 and up. For example, a
    // lone bit 22 (0x00400000) leaves packFlags as bit 28 (0x10000000).
    unsigned packed = flags & 0xFFFFFu;
    packed |= ((flags >> 23) & 0xFFu) << 20;
    packed |= ((flags >> 22) & 0x1u) << 28;
    packed |= ((flags >> 20) & 0x3u) << 29;
    packed |= flags & 0x80000000u;
    return packed;
}

// Undoes packFlags move by move, so a change to a shift or mask in one function needs its mirror
// in the other. Bit 23 (0x00800000) is packed as 0x00100000 and comes back here as 0x00800000.
unsigned unpackFlags(unsigned packed)
{
    unsigned flags = packed & 0xFFFFFu;
    flags |= ((packed >> 20) & 0xFFu) << 23;
    flags |= ((packed >> 28) & 0x1u) << 22;
    flags |= ((packed >> 29) & 0x3u) << 20;
    flags |= packed & 0x80000000u;
    return flags;
}

// Appends to the vector it is given and keeps no position of its own. Collections are written as a
// count followed by their elements, with nothing that marks types or fields, so the order of the
// calls is the whole format and Reader has to follow it exactly.
class Writer
{
public:
    explicit Writer(QVector<int>& cache) : m_cache(cache) {}

    void integer(int value) { m_cache.append(value); }
    // Narrows to float and stores its bit pattern, not a rounded number, so fractions survive in a
    // list of integers. 1.0 becomes 0x3F800000, which is 1065353216.
    void real(double value) { m_cache.append(std::bit_cast<int>(float(value))); }
    void rational(const utils::rational& value)
    {
        integer(int(value.numerator()));
        integer(int(value.denominator()));
    }
    // A note of the bar: voice, beat and note index; -1 three times for none.
    void note(const kv::Note* note)
    {
        // The chain from note to beat to voice may break at either step. A note without a voice is
        // then written like a null note, still three integers wide, so what follows stays aligned.
        const kv::Beat* beat = note ? note->parentBeat() : nullptr;
        const kv::Voice* voice = beat ? beat->parentVoice() : nullptr;
        if (!voice) {
            integer(-1);
            integer(-1);
            integer(-1);
            return;
        }
        integer(voice->index());
        integer(beat->index());
        integer(note->index());
    }
    template <typename Set>
    void intSet(const Set& values)
    {
        // The template takes both the sets of lines and the plain vectors of accidental lines. A
        // set arrives sorted, a vector keeps its own order and its duplicates.
        integer(int(values.size()));
        for (int value : values)
            integer(value);
    }
    void noteMap(const LineMap<kv::Note*>& notes)
    {
        // Four integers per head: the line, then the three indexes of note().
        integer(int(notes.size()));
        for (auto it = notes.begin(); it != notes.end(); ++it) {
            integer(it.key());
            note(it.value());
        }
    }
    void rectMap(const LineMap<QRectF>& rects)
    {
        integer(int(rects.size()));
        for (auto it = rects.begin(); it != rects.end(); ++it) {
            integer(it.key());
            real(it.value().x());
            real(it.value().y());
            real(it.value().width());
            real(it.value().height());
        }
    }
    template <typename Map>
    void intMap(const Map& values)
    {
        integer(int(values.size()));
        for (auto it = values.begin(); it != values.end(); ++it) {
            integer(it.key());
            integer(it.value());
        }
    }
    void points(const QVector<QPointF>& points)
    {
        integer(int(points.size()));
        for (const QPointF& p : points) {
            real(p.x());
            real(p.y());
        }
    }
    void pointMap(const QHash<int, QPointF>& points)
    {
        // QHash has no fixed iteration order, so equal maps may be written in different orders.
        // Reading is unaffected, since the key stands before its point.
        integer(int(points.size()));
        for (auto it = points.begin(); it != points.end(); ++it) {
            integer(it.key());
            real(it.value().x());
            real(it.value().y());
        }
    }

private:
    QVector<int>& m_cache;
};

// Reads what Writer wrote; past the end every read gives 0, so a short cache cannot run away.
class Reader
{
public:
    // The position is held by reference, so readers made over one cache share a single cursor and
    // one continues where another stopped. The bar is needed for note() alone; with a null bar
    // notes read as null while the cursor still moves.
    Reader(const QVector<int>& cache, int& position, const kv::Bar* bar)
        : m_cache(cache), m_position(position), m_bar(bar)
    {
    }

    // QVector::value returns 0 for an index out of range, and the position goes on counting past
    // the end.
    int integer() { return m_cache.value(m_position++); }
    float real() { return std::bit_cast<float>(integer()); }
    // Counts are never negative nor larger than what is left.
    int count()
    {
        // An element takes at least one integer, so the number left is a sufficient limit. With 3
        // integers left a stored 50 becomes 3, and a stored -5 becomes 0.
        const int n = integer();
        return std::clamp(n, 0, int(std::max<qsizetype>(m_cache.size() - m_position, 0)));
    }
    utils::rational rational()
    {
        // The two reads are separate statements because C++ does not fix the order in which call
        // arguments are evaluated. A zero denominator, as read past the end, must not reach the
        // two-argument constructor.
        const int numerator = integer();
        const int denominator = integer();
        return denominator == 0 ? utils::rational(numerator)
                                : utils::rational(numerator, denominator);
    }
    kv::Note* note()
    {
        // The three indexes are taken before any is tested, so an unresolved note still moves the
        // cursor by three and the next field is read from its right place.
        const int voiceIndex = integer();
        const int beatIndex = integer();
        const int noteIndex = integer();
        const kv::Voice* voice = m_bar && voiceIndex >= 0 ? m_bar->voice(voiceIndex) : nullptr;
        const kv::Beat* beat = voice && beatIndex >= 0 ? voice->beat(beatIndex) : nullptr;
        return beat && noteIndex >= 0 ? beat->note(noteIndex) : nullptr;
    }
    void intSet(std::set<int>& values)
    {
        // The count is read once, in the loop's initialiser; counting down avoids reading it
        // again.
        for (int i = count(); i > 0; --i)
            values.insert(integer());
    }
    void intVector(QVector<int>& values)
    {
        for (int i = count(); i > 0; --i)
            values.append(integer());
    }
    void noteMap(LineMap<kv::Note*>& notes)
    {
        for (int i = count(); i > 0; --i) {
            // The line is read into a variable first because note() also moves the cursor, and as
            // two arguments of one call they could be read in either order.
            const int line = integer();
            notes.insert(line, note());
        }
    }
    void rectMap(LineMap<QRectF>& rects)
    {
        for (int i = count(); i > 0; --i) {
            const int line = integer();
            const float x = real();
            const float y = real();
            const float w = real();
            const float h = real();
            rects.insert(line, QRectF(x, y, w, h));
        }
    }
    template <typename Map>
    void intMap(Map& values)
    {
        for (int i = count(); i > 0; --i) {
            const int key = integer();
            values.insert(key, integer());
        }
    }
    void points(QVector<QPointF>& points)
    {
        for (int i = count(); i > 0; --i) {
            const float x = real();
            points.append(QPointF(x, real()));
        }
    }
    void pointMap(QHash<int, QPointF>& points)
    {
        for (int i = count(); i > 0; --i) {
            const int line = integer();
            const float x = real();
            points.insert(line, QPointF(x, real()));
        }
    }

private:
    const QVector<int>& m_cache;
    int& m_position;
    const kv::Bar* m_bar;
};

// Writes one record in the fixed order that readRecord takes back; a field added, dropped or moved
// here needs the same change there. The written stem direction is not stored, but the stem flag
// and direction decided from it are.
void writeRecord(Writer& w, const NotationBeatLayout& r)
{
    w.integer(r.ottava);
    w.integer(r.clef);
    w.integer(int(packFlags(r.flags)));
    w.integer(r.graceType);
    w.real(r.alignShift);
    w.real(r.voiceShift);
    w.integer(r.dots);
    w.integer(r.restOffsetY);
    w.rational(r.offset);
    w.rational(r.length);
    w.integer(r.noteValue);
    // The notes are a list of pairs, so order and repeated lines are kept. The count goes first,
    // as with the other collections.
    w.integer(int(r.notes.size()));
    for (const auto& [line, note] : r.notes) {
        w.integer(line);
        w.note(note);
    }
    w.noteMap(r.frontNotes);
    w.noteMap(r.backNotes);
    w.integer(r.voice);
    w.integer(r.top);
    w.integer(r.bottom);
    w.integer(r.left);
    w.integer(r.right);
    w.intSet(r.lines);
    w.intSet(r.backLines);
    w.rectMap(r.frontHeadRects);
    w.rectMap(r.backHeadRects);
    w.intMap(r.frontGlyphs);
    w.intMap(r.backGlyphs);
    w.integer(r.tuplet.first);
    w.integer(r.tuplet.second);
    w.integer(r.tupletBracket ? 1 : 0);
    w.integer(r.secondaryTuplet.first);
    w.integer(r.secondaryTuplet.second);
    // The order of this list is part of the format, since the vectors are written without names.
    // readRecord lists the same six in the same order.
    for (const QVector<int>* lines : {&r.sharpLines, &r.doubleSharpLines, &r.flatLines,
                                      &r.doubleFlatLines, &r.naturalLines, &r.tripleLines})
        w.intSet(*lines);
    w.intMap(r.leftFingerings);
    w.intMap(r.rightFingerings);
    for (const QVector<QPointF>* points :
         {&r.sharpPositions, &r.doubleSharpPositions, &r.flatPositions, &r.doubleFlatPositions,
          &r.naturalPositions})
        w.points(*points);
    w.pointMap(r.leftFingeringPositions);
    w.pointMap(r.rightFingeringPositions);
    w.integer(r.accidentalsWidth);
    w.integer(r.stemLength);
    w.integer(r.secondaryBeams);
    w.integer(r.stemDirection);
    w.real(r.stemX);
    w.real(r.stemY);
    w.real(r.topLineY);
    w.real(r.bottomLineY);
    w.integer(r.beamBreakLevels);
    w.integer(r.sharedOffsetCount);
    w.intSet(r.stringNumbers);
    w.integer(r.articulationSide);
}

// Expects a newly made record: collections are appended to or inserted into without being cleared,
// so reading into a used record would mix old and new contents.
void readRecord(Reader& in, NotationBeatLayout& r)
{
    r.ottava = in.integer();
    r.clef = in.integer();
    r.flags = unpackFlags(unsigned(in.integer()));
    r.graceType = in.integer();
    r.alignShift = in.real();
    r.voiceShift = in.real();
    r.dots = in.integer();
    r.restOffsetY = in.integer();
    r.offset = in.rational();
    r.length = in.rational();
    r.noteValue = in.integer();
    // The line goes into a variable before note() reads its three integers, which keeps the four
    // reads in the order written.
    for (int i = in.count(); i > 0; --i) {
        const int line = in.integer();
        r.notes.emplace_back(line, in.note());
    }
    in.noteMap(r.frontNotes);
    in.noteMap(r.backNotes);
    r.voice = in.integer();
    r.top = in.integer();
    r.bottom = in.integer();
    r.left = in.integer();
    r.right = in.integer();
    in.intSet(r.lines);
    in.intSet(r.backLines);
    in.rectMap(r.frontHeadRects);
    in.rectMap(r.backHeadRects);
    in.intMap(r.frontGlyphs);
    in.intMap(r.backGlyphs);
    r.tuplet.first = in.integer();
    r.tuplet.second = in.integer();
    r.tupletBracket = in.integer() != 0;
    r.secondaryTuplet.first = in.integer();
    r.secondaryTuplet.second = in.integer();
    for (QVector<int>* lines : {&r.sharpLines, &r.doubleSharpLines, &r.flatLines,
                                &r.doubleFlatLines, &r.naturalLines, &r.tripleLines})
        in.intVector(*lines);
    in.intMap(r.leftFingerings);
    in.intMap(r.rightFingerings);
    for (QVector<QPointF>* points : {&r.sharpPositions, &r.doubleSharpPositions, &r.flatPositions,
                                     &r.doubleFlatPositions, &r.naturalPositions})
        in.points(*points);
    in.pointMap(r.leftFingeringPositions);
    in.pointMap(r.rightFingeringPositions);
    r.accidentalsWidth = in.integer();
    r.stemLength = in.integer();
    r.secondaryBeams = in.integer();
    r.stemDirection = in.integer();
    r.stemX = in.real();
    r.stemY = in.real();
    r.topLineY = in.real();
    r.bottomLineY = in.real();
    r.beamBreakLevels = in.integer();
    r.sharedOffsetCount = in.integer();
    in.intSet(r.stringNumbers);
    r.articulationSide = in.integer();
}

} // namespace

// Writes the entries that share the given bar's index, whatever their track or staff, so one call
// covers the bar across them. The count is written even when it is 0, which lets restoreBarLayout
// consume an empty section.
void KVStandardNotationRenderer::saveBarLayout(const kv::Bar* bar, QVector<int>& cache)
{
    const int index = bar ? bar->index() : -1;
    // The entries are gathered first because their count has to stand before them in the cache.
    std::vector<const NotationBarEntry*> entries;
    for (const auto& entry : m_barEntries) {
        if (entry->bar && entry->bar->index() == index)
            entries.push_back(entry.get());
    }
    Writer w(cache);
    w.integer(int(entries.size()));
    for (const NotationBarEntry* entry : entries) {
        // An entry whose bar has no track gets -1, which restoreBarLayout resolves to no bar and
        // therefore drops.
        const kv::Track* track = entry->bar->parentTrack();
        w.integer(track ? track->index() : -1);
        w.integer(entry->bar->staffIndex());
        w.integer(entry->bar->index());
        w.integer(int(entry->voices.size()));
        for (const auto& voice : entry->voices) {
            w.integer(voice->voice);
            w.integer(int(voice->layouts.size()));
            for (const auto& record : voice->layouts)
                writeRecord(w, *record);
        }
    }
}

// Reads one section written by saveBarLayout and leaves the position just behind it, so the caller
// can go on reading there. With a null bar no entry is kept, but the integers are consumed all the
// same.
void KVStandardNotationRenderer::restoreBarLayout(const kv::Bar* bar, const QVector<int>& cache,
                                                  int& position)
{
    // The bars of the entries are found again through the score of the bar given.
    const kv::Score* score = bar ? bar->score() : nullptr;
    // This reader takes plain integers and so needs no bar. The notes of an entry need the entry's
    // own bar, which is known only after its three indexes are read; hence the second reader
    // inside the loop.
    Reader header(cache, position, nullptr);
    for (int n = header.count(); n > 0; --n) {
        const int trackIndex = header.integer();
        const int staff = header.integer();
        const int barIndex = header.integer();
        const kv::Track* track = score && trackIndex >= 0 ? score->track(trackIndex) : nullptr;
        const kv::Bar* entryBar = track ? track->bar(barIndex, staff) : nullptr;
        auto entry = std::make_unique<NotationBarEntry>();
        entry->bar = entryBar;
        Reader in(cache, position, entryBar);
        for (int v = in.count(); v > 0; --v) {
            auto voice = std::make_unique<NotationVoiceEntry>();
            voice->voice = in.integer();
            for (int r = in.count(); r > 0; --r) {
                auto record = std::make_unique<NotationBeatLayout>();
                readRecord(in, *record);
                voice->layouts.push_back(std::move(record));
            }
            // Lookups search the records by offset.
            std::stable_sort(voice->layouts.begin(), voice->layouts.end(),
                             [](const auto& a, const auto& b) { return a->offset < b->offset; });
            entry->voices.push_back(std::move(voice));
        }
        // An entry whose bar is gone is read past and dropped.
        if (!entryBar)
            continue;
        // Done before the new entry is added, so that restoring over an existing layout replaces
        // the bar's entry and does not leave two.
        removeBarEntry(entryBar);
        m_barEntries.push_back(std::move(entry));
    }
}
