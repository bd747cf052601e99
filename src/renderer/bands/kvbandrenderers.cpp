/*
 * Builds and owns one renderer for each band kind of a system, and finds a renderer by kind or a
 * kind by renderer. The constructor runs every kind number through one factory function, which
 * picks the class and its settings. The owning pointers stay in an array, while a map of plain
 * pointers to the same objects serves lookups and iteration in kind order. Kinds the factory
 * doesn't know keep a null entry in both, so callers must test what they get.
 */
#include "renderer/bands/kvbandrenderers.h"

#include "renderer/bands/kvalternateendingsrenderer.h"
#include "renderer/bands/kvbankchangebandrenderer.h"
#include "renderer/bands/kvchordbandrenderer.h"
#include "renderer/bands/kvcrescendobandrenderer.h"
#include "renderer/bands/kvdirectionbandrenderer.h"
#include "renderer/bands/kvdynamicsbandrenderer.h"
#include "renderer/bands/kvfadeinbandrenderer.h"
#include "renderer/bands/kvfermatabandrenderer.h"
#include "renderer/bands/kvfingeringbandrenderer.h"
#include "renderer/bands/kvfontelementbandrenderer.h"
#include "renderer/bands/kvhopobandrenderer.h"
#include "renderer/bands/kvpickupbandrenderer.h"
#include "renderer/bands/kvtempoautomationbandrenderer.h"
#include "renderer/bands/kvtextandlinebandrenderer.h"
#include "renderer/bands/kvtextbandrenderer.h"
#include "renderer/bands/kvtrillbandrenderer.h"
#include "renderer/bands/kvtripletfeelbandrenderer.h"
#include "renderer/bands/kvvibratobandrenderer.h"
#include "renderer/bands/kvvolumeautomationbandrenderer.h"
#include "renderer/bands/kvwahwahbandrenderer.h"
#include "renderer/bands/kvwholewhammybarbandrenderer.h"
#include "renderer/interfaces/bandkind.h"
#include "renderer/interfaces/glyphid.h"

#include <array>
#include <memory>

namespace {

// Ranges of neighbouring kinds are tested first and return at once, so a case label for a kind
// inside one of them would never be reached. The system pointer is only handed on, never
// dereferenced here, which lets a set be built with a null system.
std::unique_ptr<KVBandRenderer> makeRenderer(SystemContext* system, int kind)
{
    // The three helpers fill in the constructor arguments that most of their kinds share, so a
    // case below names just what differs. Each call makes a new object, even for kinds with equal
    // settings.
    const auto glyphElement = [system](int glyph, int mode = 0) {
        return std::make_unique<KVFontElementBandRenderer>(system, glyph, mode);
    };
    const auto glyphAndLine = [system](int glyph, bool centredTick, bool tickUp = false,
                                       bool endsAlone = false) {
        return std::make_unique<KVTextAndLineBandRenderer>(
            system, KVTextAndLineBandRenderer::GlyphMode, glyph, true, centredTick, tickUp,
            endsAlone);
    };
    // kind is captured because one text class serves many bands and is told which one it draws
    // for.
    const auto text = [system, kind](TextFontRole role, bool centred = true,
                                     bool bracketedPrefix = false, bool chordNames = false) {
        return std::make_unique<KVTextBandRenderer>(system, kind, role, centred, bracketedPrefix,
                                                    chordNames);
    };

    if (kind >= FingeringRight1Band && kind <= 10)
        return std::make_unique<KVFingeringBandRenderer>(system, Glyph::Fingering_p);
    // The renderer gets its position within the range instead of the kind: HopoString0Band passes
    // 0, and the kind two above it passes 2.
    if (kind >= HopoString0Band && kind <= 18)
        return std::make_unique<KVHOPOBandRenderer>(system, kind - HopoString0Band);
    if (kind >= LyricsLine4Band && kind <= LyricsLine0Band)
        return text(Lyric);
    // Same class as the right-hand fingering range above; only the glyph differs.
    if (kind >= FingeringLeft1Band && kind <= 73)
        return std::make_unique<KVFingeringBandRenderer>(system, Glyph::Fingering_t);
    switch (kind) {
    case SlideBand:
        return glyphElement(Glyph::slide, BandBetweenBeatsMode);
    case PickStrokeBand:
        return glyphElement(Glyph::pickStrokeUp);
    case PalmMuteBand:
        return glyphAndLine(Glyph::PM, true);
    case LetRingBand:
        return glyphAndLine(Glyph::LetRing, true);
    case AutoLetRingBand:
        return glyphElement(Glyph::letRingThroughout);
    case FadeInBand:
        return std::make_unique<KVFadeInBandRenderer>(system);
    case VibratoBand:
        // The four vibrato kinds share one class and differ in their numbers and in the last flag,
        // which is true for this pair and false for the right-hand pair.
        return std::make_unique<KVVibratoBandRenderer>(system, 1.1f, 1.6f, 0.1f, true);
    case WideVibratoBand:
        return std::make_unique<KVVibratoBandRenderer>(system, 1.6f, 2.0f, 0.1f, true);
    case RightHandVibratoBand:
        return std::make_unique<KVVibratoBandRenderer>(system, 1.3f, 2.2f, 0.0f, false);
    case RightHandWideVibratoBand:
        return std::make_unique<KVVibratoBandRenderer>(system, 1.8f, 2.6f, 0.0f, false);
    case Ottava8vaBand:
        // All four ottava kinds set endsAlone, unlike palm mute and let ring. The tick points up
        // only for the two lower ones, 8vb and 15mb.
        return glyphAndLine(Glyph::ottava8va, false, false, true);
    case Ottava8vbBand:
        return glyphAndLine(Glyph::ottava8vb, false, true, true);
    case Ottava15maBand:
        return glyphAndLine(Glyph::ottava15ma, false, false, true);
    case Ottava15mbBand:
        return glyphAndLine(Glyph::ottava15mb, false, true, true);
    case TrillBand:
        return std::make_unique<KVTrillBandRenderer>(system, 1.0f, 0.6f, 0.1f);
    // These three kinds have equal settings but still get separate objects, each told its own
    // kind.
    case TapSlapPopBand:
    case ArtificialHarmonicBand:
    case VariationBand:
        return text(Normal);
    case RasgueadoBand:
        return glyphElement(Glyph::rasgueado);
    case BarreBand:
        // Built directly because glyphAndLine always selects GlyphMode, while this band starts
        // with text in the Barre font role.
        return std::make_unique<KVTextAndLineBandRenderer>(
            system, KVTextAndLineBandRenderer::TextMode, Barre, true, false);
    case CapoBand:
        return text(Capo);
    case WahWahBand:
        return std::make_unique<KVWahWahBandRenderer>(system);
    case OrnamentBand:
        return glyphElement(Glyph::Mordent);
    case WholeWhammyBarBand:
        return std::make_unique<KVWholeWhammyBarBandRenderer>(system);
    case ChordDiagramBand:
        return std::make_unique<KVChordBandRenderer>(system);
    case ChordNameBand:
        return text(Chord, true, false, true);
    case AlternateEndingsBand:
        return std::make_unique<KVAlternateEndingsRenderer>(system);
    case DirectionBand:
        return std::make_unique<KVDirectionBandRenderer>(system);
    case PickupBand:
        return std::make_unique<KVPickupBandRenderer>(system);
    case FermataBand:
        return std::make_unique<KVFermataBandRenderer>(system);
    case FreeTimeBand:
        return glyphElement(Glyph::Freetime);
    case MarkerBand:
        return text(Section, true, true);
    case TempoAutomationBand:
        return std::make_unique<KVTempoAutomationBandRenderer>(system);
    case VolumeAutomationBand:
        return std::make_unique<KVVolumeAutomationBandRenderer>(system);
    case TimerBand:
        return text(Timer);
    case FreeTextBand:
        return text(FreeText, false);
    case DynamicsBand:
        return std::make_unique<KVDynamicsBandRenderer>(system);
    case CrescendoBand:
        return std::make_unique<KVCrescendoBandRenderer>(system);
    case TripletFeelBand:
        return std::make_unique<KVTripletFeelBandRenderer>(system);
    case BankChangeBand:
        return std::make_unique<KVBankChangeBandRenderer>(system);
    // The map keeps this null as the kind's entry, and kindOf has to guard against it.
    default:
        return nullptr;
    }
}

} // namespace

// Makes all the renderers at once, in ascending kind order. No entry is added or replaced
// afterwards, so a pointer from bandRenderer stays valid as long as this set lives.
KVBandRenderers::KVBandRenderers(SystemContext* system) : m_system(system)
{
    for (int kind = 0; kind < BandKindCount; ++kind) {
        std::unique_ptr<KVBandRenderer>& slot = m_owned[size_t(kind)];
        slot = makeRenderer(system, kind);
        // Stored even when null, so the map has BandKindCount entries and a loop over it meets
        // null values.
        m_map[kind] = slot.get();
    }
}

// Defined here because the header only forward-declares KVBandRenderer, and unique_ptr needs the
// complete type to delete it.
KVBandRenderers::~KVBandRenderers() = default;

KVBandRenderer* KVBandRenderers::bandRenderer(int kind) const
{
    // find leaves the map unchanged for an unknown kind, where operator[] would insert one. A null
    // result means either an out-of-range kind or one without a renderer.
    auto it = m_map.find(kind);
    return it == m_map.end() ? nullptr : it->second;
}

int KVBandRenderers::kindOf(const KVBandRenderer* renderer) const
{
    // Without this test a null argument would equal the first null entry, and the answer would be
    // 57 instead of -1.
    if (!renderer)
        return -1;
    // Compares addresses, not settings, so a renderer from another system's set gives -1 even if
    // it draws the same kind.
    for (const auto& [kind, entry] : m_map) {
        if (entry == renderer)
            return kind;
    }
    return -1;
}
