// Accidentals and fingerings of prepared notation records: which lines need which accidental
// (key, earlier notes of the bar, the other head on a line), and the columns left of the heads
// where accidentals and fingerings are drawn without overlapping.
#include "renderer/staves/kvstandardnotationrenderer.h"

#include "kv/bar.h"
#include "kv/keysignature.h"
#include "kv/music.h"
#include "kv/note.h"
#include "kv/noteaccidental.h"
#include "kv/track.h"
#include "renderer/interfaces/glyphid.h"

#include <QRect>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace {

// The record's line vector of an accidental value.
QVector<int>& linesOf(NotationBeatLayout& record, const kv::NoteAccidental& accidental)
{
    switch (accidental.value()) {
    case kv::DoubleFlat:
        return record.doubleFlatLines;
    case kv::Flat:
        return record.flatLines;
    case kv::Sharp:
        return record.sharpLines;
    case kv::DoubleSharp:
        return record.doubleSharpLines;
    default:
        return record.naturalLines;
    }
}

void appendOnce(QVector<int>& lines, int line)
{
    if (!lines.contains(line))
        lines.append(line);
}

// The signs of an alteration of -3..3 semitones on a line: a triple sharp (flat) is a sharp
// (flat) left of a double one.
void appendSigns(NotationBeatLayout& record, int alteration, int line)
{
    const int sign =
        std::clamp(alteration, kv::DoubleFlat - kv::Natural, kv::DoubleSharp - kv::Natural);
    appendOnce(linesOf(record, kv::NoteAccidental(kv::Natural + sign)), line);
    if (sign == alteration)
        return;
    appendOnce(linesOf(record, kv::NoteAccidental(alteration > 0 ? kv::Sharp : kv::Flat)), line);
    appendOnce(record.tripleLines, line);
}

// A hash keyed by line, visited in ascending line order.
template <typename T>
std::map<int, T> byLine(const QHash<int, T>& hash)
{
    std::map<int, T> sorted;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        sorted.emplace(it.key(), it.value());
    return sorted;
}

} // namespace

void KVStandardNotationRenderer::prepareAccidentals(NotationBarEntry& entry) const
{
    const kv::Bar* bar = entry.bar;
    const kv::Track* track = bar ? bar->parentTrack() : nullptr;
    if (!track || (track->type() & 0xc00) != 0)
        return;
    const kv::KeySignature key = kv::Music::keySignatureForBar(bar);
    std::map<int, int> state; // line → alteration last written in the bar

    // Each voice's records ascend by offset: one cursor a voice walks them beside the offsets.
    std::vector<size_t> next(entry.voices.size(), 0);
    for (const utils::rational& offset : bar->beatDrawingOffsets()) {
        for (size_t v = 0; v < entry.voices.size(); ++v) {
            const auto& layouts = entry.voices[v]->layouts;
            size_t& i = next[v];
            while (i < layouts.size() && layouts[i]->offset < offset)
                ++i;
            for (; i < layouts.size() && layouts[i]->offset == offset; ++i) {
                NotationBeatLayout& r = *layouts[i];
                if (r.isRest())
                    continue;
                LineMap<int> front;
                auto visit = [&](int line, const kv::Note* note, bool backPass) {
                    int shown = note->displayedAlteration();
                    int step = note->displayedName().step;
                    const bool natural = note->isHarmonic() && note->harmonic().type == 0;
                    if (natural && track->isStringed()) {
                        // A natural harmonic is written where it sounds: its accidental is
                        // that of the sounding pitch.
                        kv::NoteName name;
                        harmonicLine(note, &name);
                        shown = name.accidental - kv::Natural;
                        step = name.step;
                    }
                    const auto known = state.find(line);
                    const int expected = known != state.end()
                                             ? known->second
                                             : key.getAccidentalForNote(step) - kv::Natural;
                    // A tied note continues its origin's accidental on the same step; spelled
                    // on another step it shows its own.
                    const kv::Note* origin = note->isTieDestination() ? note->tieOrigin() : nullptr;
                    const bool continued =
                        note->isTieDestination() &&
                        (!origin || origin->displayedName().step == note->displayedName().step);
                    if (!continued) {
                        if (expected != shown || note->spelling().shown)
                            appendSigns(r, shown, line);
                        state[line] = shown;
                    }
                    if (!backPass) {
                        front.insert(line, shown);
                    } else {
                        const bool inFront = front.contains(line);
                        const int other = front.value(line, 0);
                        if (!inFront || other != shown) {
                            appendSigns(r, shown, line);
                            appendSigns(r, other, line);
                        }
                    }
                    // An artificial harmonic's sounding note has its own accidental on its
                    // own line.
                    if (track->isStringed() && note->isHarmonic() && note->harmonic().type == 1) {
                        kv::NoteName name;
                        const int h = harmonicLine(note, &name);
                        const auto knownH = state.find(h);
                        const int expectedH =
                            knownH != state.end()
                                ? knownH->second
                                : key.getAccidentalForNote(name.step) - kv::Natural;
                        if (expectedH != name.accidental - kv::Natural)
                            linesOf(r, name.accidental).append(h);
                        state[h] = name.accidental - kv::Natural;
                    }
                };
                // Ascending line order, so the same chord always gives the same accidentals.
                for (auto it = r.frontNotes.cbegin(); it != r.frontNotes.cend(); ++it)
                    visit(it.key(), it.value(), false);
                for (auto it = r.backNotes.cbegin(); it != r.backNotes.cend(); ++it)
                    visit(it.key(), it.value(), true);
            }
        }
    }
}

void KVStandardNotationRenderer::prepareFingerings(NotationBarEntry& entry) const
{
    for (const auto& voiceEntry : entry.voices) {
        for (const auto& layout : voiceEntry->layouts) {
            NotationBeatLayout& r = *layout;
            if (r.isRest())
                continue;
            r.leftFingerings.clear();
            r.rightFingerings.clear();
            // A hand with several fingers written on the note stacks them in the lanes instead.
            for (auto it = r.frontNotes.cbegin(); it != r.frontNotes.cend(); ++it) {
                const int left = it.value()->leftHandFingering();
                if (left && !it.value()->hasFurtherFingering(false))
                    r.leftFingerings.insert(it.key(), left);
                const int right = it.value()->rightHandFingering();
                if (right && !it.value()->hasFurtherFingering(true))
                    r.rightFingerings.insert(it.key(), right);
            }
        }
    }
}

void KVStandardNotationRenderer::placeAccidentalColumns(NotationBeatLayout& r) const
{
    placeAccidentalColumns({&r}, {0});
}

int KVStandardNotationRenderer::accidentalOrigin(const NotationBeatLayout& r,
                                                 float alignShift) const
{
    const int ls = lineSpacing();
    const double w = glyphInkRect(layoutGlyph(r)).width();
    const double shift = r.has(DisplacedHeadsFlag) || !r.has(StemDownFlag) ? -w : 0.0;
    int a = int(shift) - int(m_style.accidentalSpaceAfter * float(ls));
    if (r.has(GhostFlag))
        a -= int(glyphBox(Glyph::OpenParenthesisGhost).width());
    return a + int(alignShift);
}

void KVStandardNotationRenderer::placeAccidentalsByOffset(NotationBarEntry& entry) const
{
    std::map<utils::rational, std::vector<NotationBeatLayout*>> byOffset;
    for (const auto& voiceEntry : entry.voices) {
        for (const auto& record : voiceEntry->layouts) {
            if (!record->isRest())
                byOffset[record->offset].push_back(record.get());
        }
    }
    for (const auto& [offset, records] : byOffset) {
        const std::vector<NotationBeatLayout*> chords = sideBySideOrder(records);
        if (chords.size() < 2) {
            for (NotationBeatLayout* r : records)
                placeAccidentalColumns(*r);
            continue;
        }
        // Every chord's accidentals stand in columns left of all the heads of the offset.
        std::vector<int> frames;
        for (const NotationBeatLayout* r : chords)
            frames.push_back(accidentalOrigin(*r, alignShiftAmong(*r, records)));
        const int origin = *std::min_element(frames.begin(), frames.end());
        for (int& frame : frames)
            frame -= origin;
        placeAccidentalColumns(chords, frames);
        for (NotationBeatLayout* r : records) {
            if (std::find(chords.begin(), chords.end(), r) == chords.end())
                placeAccidentalColumns(*r);
        }
    }
}

void KVStandardNotationRenderer::placeAccidentalColumns(
    const std::vector<NotationBeatLayout*>& records, const std::vector<int>& frames) const
{
    const int ls = lineSpacing();
    struct Kind
    {
        int glyph;
        int graceGlyph;
        QVector<int> NotationBeatLayout::*lines;
        QVector<QPointF> NotationBeatLayout::*positions;
    };
    static const Kind kinds[] = {
        {Glyph::sharp, Glyph::sharpGrace, &NotationBeatLayout::sharpLines,
         &NotationBeatLayout::sharpPositions},
        {Glyph::doubleSharp, Glyph::doubleSharpGrace, &NotationBeatLayout::doubleSharpLines,
         &NotationBeatLayout::doubleSharpPositions},
        {Glyph::flat, Glyph::flatGrace, &NotationBeatLayout::flatLines,
         &NotationBeatLayout::flatPositions},
        {Glyph::doubleFlat, Glyph::doubleFlatGrace, &NotationBeatLayout::doubleFlatLines,
         &NotationBeatLayout::doubleFlatPositions},
        {Glyph::natural, Glyph::naturalGrace, &NotationBeatLayout::naturalLines,
         &NotationBeatLayout::naturalPositions},
    };
    for (NotationBeatLayout* r : records) {
        for (const Kind& kind : kinds)
            (r->*kind.positions).clear();
        r->leftFingeringPositions.clear();
        r->rightFingeringPositions.clear();
    }

    // Placed in the frame of the leftmost chord; each chord stores them in its own.
    std::vector<QRect> placed;
    // (glyph, line, part of a triple sign) → position
    std::map<std::tuple<int, int, bool>, QPointF> shared;
    std::vector<int> minXs(records.size(), 0);
    const int spacing = int(m_style.accidentalIntersSpacing * float(ls));
    auto place = [&](const Kind& kind, size_t k, int line) {
        NotationBeatLayout& r = *records[k];
        const int glyph = r.graceType != 0 ? kind.graceGlyph : kind.glyph;
        const QRect ink = glyphInkRect(glyph).toRect();
        const QPoint anchor = glyphLeftAnchor(glyph).toPoint();
        // A glyph without ink (a missing font) still moves its column by a pixel per step.
        const int step = std::max(1, ink.width());
        // The same accidental on the same line (a head two voices share) is drawn once, by the
        // chord that placed it; this one keeps the room for it.
        const std::tuple<int, int, bool> key{glyph, line, r.tripleLines.contains(line)};
        const auto same = shared.find(key);
        if (same != shared.end()) {
            minXs[k] = std::min(minXs[k], int(same->second.x()) - frames[k]);
            return;
        }
        const int t = (line * ls) / 2;
        const int x = -ink.width();
        const int y = t - anchor.y();
        QRect candidate(x - anchor.x() + ink.left(), y - anchor.y() + ink.top(),
                        ink.width() + spacing, ink.height());
        for (size_t i = 0; i < placed.size();) {
            if (candidate.intersects(placed[i])) {
                candidate.translate(-step, 0);
                i = 0;
            } else {
                ++i;
            }
        }
        placed.push_back(candidate);
        shared[key] = QPointF(candidate.left() + anchor.x(), candidate.top() + anchor.y());
        const QPointF position(candidate.left() + anchor.x() - frames[k],
                               candidate.top() + anchor.y());
        (r.*kind.positions).append(position);
        if (position.x() < minXs[k])
            minXs[k] = int(position.x());
    };
    // The double sign of a triple sharp or flat is placed first, next to its head, so that its
    // single sign stands left of it.
    const auto isDouble = [](const Kind& kind) {
        return kind.lines == &NotationBeatLayout::doubleSharpLines ||
               kind.lines == &NotationBeatLayout::doubleFlatLines;
    };
    for (const Kind& kind : kinds) {
        for (size_t k = 0; k < records.size() && isDouble(kind); ++k) {
            for (int line : records[k]->*kind.lines) {
                if (records[k]->tripleLines.contains(line))
                    place(kind, k, line);
            }
        }
    }
    for (const Kind& kind : kinds) {
        for (size_t k = 0; k < records.size(); ++k) {
            for (int line : records[k]->*kind.lines) {
                if (!isDouble(kind) || !records[k]->tripleLines.contains(line))
                    place(kind, k, line);
            }
        }
    }

    for (size_t k = 0; k < records.size(); ++k) {
        NotationBeatLayout& r = *records[k];
        int minX = minXs[k];
        // Each hand's fingerings form one column, right-aligned against whatever stands to its
        // right (the head spacing, the accidentals or the other hand's column) with a small gap, so
        // that digits and letters never run into each other or into an accidental. The column is
        // as wide as its widest glyph, and minX moves past it so that accidentalsWidth reserves
        // room for every glyph. Down the column each stands by its head; where heads stand closer
        // than the glyphs are tall (a second, a cluster), the glyphs spread apart, as far up as
        // down.
        const int gap = std::max(1, ls / 3);
        auto placeHand = [&](const QHash<int, int>& fingerings, bool left,
                             QHash<int, QPointF>& positions) {
            if (fingerings.isEmpty())
                return;
            const int right = minX < 0 ? minX - gap : minX;
            int columnLeft = right;
            struct Placed
            {
                int line;
                int x;
                double y;
                double height;
            };
            std::vector<Placed> column;
            for (const auto& [line, value] : byLine(fingerings)) {
                const int glyph = left ? leftFingeringGlyph(value) : rightFingeringGlyph(value);
                const int x = qRound(-glyphBox(glyph).width()) + right;
                column.push_back(
                    {line, x, double(ls + (line * ls) / 2), glyphInkRect(glyph).height()});
                columnLeft = std::min(columnLeft, x);
            }
            const double air = ls / 6.0;
            const double lowest = column.back().y;
            for (size_t i = 1; i < column.size(); ++i) {
                const double least =
                    column[i - 1].y + (column[i - 1].height + column[i].height) / 2 + air;
                column[i].y = std::max(column[i].y, least);
            }
            const double spread = column.back().y - lowest;
            for (const Placed& p : column)
                positions.insert(p.line, QPointF(double(p.x), p.y - spread / 2));
            minX = columnLeft;
        };
        if (m_style.leftFingeringPositionSN == 1)
            placeHand(r.leftFingerings, true, r.leftFingeringPositions);
        if (m_style.rightFingeringPositionSN == 1)
            placeHand(r.rightFingerings, false, r.rightFingeringPositions);
        r.accidentalsWidth = -minX;
    }
}
