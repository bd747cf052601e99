/*
 * Turns an instrument into the rows the instrument view lists, going by the instrument's class and
 * type bits. A drum kit gives its own elements in kit order, another unpitched instrument one
 * made-up row, and both go through the same helper so that their variation fields agree.
 */
#include "playback/unpitchedlist.h"

#include "kv/drumkit.h"
#include "resources/renderer/musicfontglyphs.h"

#include <QCoreApplication>

namespace {

UnpitchedEntry entry(int elementId, const std::string& name, int staffPosition, int headGlyph)
{
    UnpitchedEntry e;
    e.elementId = elementId;
    e.elementName = QString::fromUtf8(name.c_str());
    e.staffPosition = staffPosition;
    e.variationId = 0;
    e.variationName = QCoreApplication::translate("UnpitchedList", "Normal");
    e.variationNumber = 1;
    e.glyphName = MusicFontGlyphs::elementName(headGlyph);
    return e;
}

// The head a single percussion instrument is written with.
constexpr int kQuarterHead = 33;

} // namespace

UnpitchedList UnpitchedList::of(const kv::Instrument& instrument)
{
    UnpitchedList list;
    list.staffLineCount = qMax(1, instrument.lineCount());
    // The class is asked before the type bit, so a kit without elements ends with an empty list
    // instead of falling into the single-instrument branch.
    if (const auto* kit = dynamic_cast<const kv::DrumKit*>(&instrument)) {
        for (int i = 0; i < kit->elementCount(); ++i) {
            const kv::DrumKit::Element* e = kit->element(i);
            list.entries.push_back(entry(e->midiKey, e->name, e->line, e->quarterFontId));
        }
    } else if (instrument.type() & kv::Instrument::Unpitched) {
        list.entries.push_back(entry(0, instrument.name(), 0, kQuarterHead));
    }
    return list;
}
