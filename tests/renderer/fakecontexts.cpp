/*
 * Implements test doubles for the two contexts through which staff and band renderers see their
 * surroundings. The render context reads its view values from a style sheet in reload() and passes
 * glyph, font and text calls on to caches built over itself. The system context answers geometry
 * questions from the bars, offsets and staves a test has set, so those come first, then the
 * current staff, then layout and drawing. What a renderer registers meanwhile is appended to plain
 * lists for assertions and also sorted into band records by staff, group and kind.
 */
#include "renderer/fakecontexts.h"

#include "kv/beat.h"
#include "kv/scoreview.h"
#include "kv/trackview.h"
#include "renderer/interfaces/kvcurvedrawing.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvchordnametypesetter.h"
#include "renderer/kvglyphcache.h"
#include "renderer/kvtextfonts.h"

#include <algorithm>
#include <iterator>

// ---- FakeRenderContext ----

FakeRenderContext::FakeRenderContext(const KVRendererStylesheet* style)
    : m_ownStyle(style ? nullptr : std::make_unique<KVRendererStylesheet>()),
      m_style(style ? style : m_ownStyle.get()), m_glyphs(std::make_unique<KVGlyphCache>(this)),
      m_textFonts(std::make_unique<KVTextFonts>(this))
{
    // The caches are constructed with a pointer to this context before the style values have been
    // read; this call fills the values and loads the glyph font.
    reload();
}

// Defined here because the unique_ptr members need the complete types, which the header only
// forward-declares.
FakeRenderContext::~FakeRenderContext() = default;

// Call this again after changing the style sheet, since the values are copies. Zoom, dpi and
// printing are not touched.
void FakeRenderContext::reload()
{
    // A staff space of zero or less in the style sheet becomes 1, so the value is at least one
    // pixel.
    space = std::max(m_style->intValue(QStringLiteral("Global/spaceSizePixel")), 1);
    grace = m_style->floatValue(QStringLiteral("Global/graceNoteScaleFactor"));
    grayed = m_style->floatValue(QStringLiteral("Global/GrayedOpacity"));
    adjustment = m_style->floatValue(QStringLiteral("Global/fontSizeAdjustment"));
    arpeggioArrow = m_style->boolValue(QStringLiteral("Global/drawArpeggioArrow"));
    debugging = m_style->boolValue(QStringLiteral("Global/debugger"));
    // The caches are renewed after the values above are assigned, so nothing measured with the
    // former ones stays behind.
    m_glyphs->reloadSVGFont(m_style->svgFont());
    m_textFonts->clearCaches();
}

const QRectF& FakeRenderContext::glyphBox(float scale, unsigned id)
{
    return m_glyphs->glyphBox(scale, id);
}

const QPointF& FakeRenderContext::glyphLeftAnchor(float scale, unsigned id)
{
    return m_glyphs->glyphLeftAnchor(scale, id);
}

const QPointF& FakeRenderContext::glyphRightAnchor(float scale, unsigned id)
{
    return m_glyphs->glyphRightAnchor(scale, id);
}

const QPointF& FakeRenderContext::glyphTopLeftAnchor(float scale, unsigned id)
{
    return m_glyphs->glyphTopLeftAnchor(scale, id);
}

const QPointF& FakeRenderContext::glyphTopRightAnchor(float scale, unsigned id)
{
    return m_glyphs->glyphTopRightAnchor(scale, id);
}

const QPixmap* FakeRenderContext::glyphPixmap(float scale, int id, bool grayed)
{
    return m_glyphs->glyphPixmap(scale, id, grayed);
}

void FakeRenderContext::drawVectorGlyph(QPainter* painter, float scale, int id, bool grayed,
                                        const QPointF& device)
{
    m_glyphs->drawVectorGlyph(painter, scale, id, grayed, device);
}

const QRectF& FakeRenderContext::glyphInkRect(float scale, unsigned id)
{
    return m_glyphs->glyphInkRect(scale, id);
}

bool FakeRenderContext::isVectorMode() const
{
    return m_glyphs->isVectorMode();
}

void FakeRenderContext::setVectorMode(bool on, bool clear)
{
    // With clear false, glyphs and fonts cached so far survive the change of mode.
    if (clear) {
        m_glyphs->clearCaches();
        m_textFonts->clearCaches();
    }
    m_glyphs->setVectorMode(on);
}

QFont& FakeRenderContext::font(TextFontRole role, float scale)
{
    return m_textFonts->font(role, scale);
}

QFont& FakeRenderContext::layoutFont(TextFontRole role, float scale)
{
    return m_textFonts->layoutFont(role, scale);
}

QRectF FakeRenderContext::textRect(TextFontRole role, float scale, const QString& text)
{
    return m_textFonts->textRect(role, scale, text);
}

QRectF FakeRenderContext::numberRect(TextFontRole role, float scale, int number)
{
    return m_textFonts->numberRect(role, scale, number);
}

void FakeRenderContext::applyFont(TextFontRole role, KVPainter* painter, float scale)
{
    m_textFonts->applyFont(role, painter, scale);
}

void FakeRenderContext::drawText(KVPainter* painter, const QPointF& point, const QString& text)
{
    KVTextFonts::drawText(painter, point, text);
}

void FakeRenderContext::drawCurve(KVPainter* painter, const QPointF& start, const QPointF& end,
                                  const QPointF& control1, const QPointF& control2, int weight)
{
    // The horizontal dpi alone is passed on for the curve.
    KVCurveDrawing::drawCurve(painter, start, end, control1, control2, weight, dpiValue.width());
}

namespace {

// Built anew for each call, so a change of zoom or chord style between measuring and drawing takes
// effect at once. The jazz variant is chosen by the family name of the chord font, not by a style
// value.
KVChordNameTypesetter typesetter(FakeRenderContext& context, float zoom)
{
    const KVRendererStylesheet* style = context.stylesheet();
    const int chordStyle = style->intValue(QStringLiteral("Global/chordNameStyle"));
    const bool jazz = context.font(Chord, 1.0f).family() == QLatin1String("Korvalin 6 Jazz");
    return KVChordNameTypesetter(context, zoom, chordStyle, jazz);
}

} // namespace

// The second font, for small chord text, is ignored; the typesetter gets the main chord font only.
QRectF FakeRenderContext::chordNameRect(const QFont& chordFont, const QFont&, const QString& name)
{
    return typesetter(*this, zoomValue).rect(chordFont, name);
}

void FakeRenderContext::drawChordName(KVPainter* painter, const QFont& chordFont, const QFont&,
                                      const QPointF& position, const QString& name)
{
    typesetter(*this, zoomValue).draw(painter, chordFont, position, name);
}

QSize FakeRenderContext::millimetersToPixels(double width, double height) const
{
    // The result is cut down to whole pixels, not rounded: 210 mm at 96 dpi is 793.7 and gives
    // 793.
    return QSize(int(width * dpiValue.width() / double(25.4f)),
                 int(height * dpiValue.height() / double(25.4f)));
}

const QBrush& FakeRenderContext::pageBrush() const
{
    return KVCurveDrawing::pageBrush(printing, paperBrush);
}

// ---- FakeSystemContext ----

FakeSystemContext::FakeSystemContext(RenderContext* context, kv::ScoreView* view)
    : m_context(context), m_view(view)
{
}

FakeSystemContext::~FakeSystemContext() = default;

// Offsets are keyed by absolute bar number and stay stored here; those of bars outside the new
// range are merely hidden by offsetsOf().
void FakeSystemContext::setBars(int first, const std::vector<BarLayout>& bars)
{
    m_firstBar = first;
    barRecords = bars;
}

void FakeSystemContext::setOffsets(int bar, const std::vector<OffsetX>& offsets)
{
    std::map<utils::rational, OffsetSpacing>& set = m_offsets[bar];
    // A second call for the same bar replaces its offsets instead of merging. If an offset appears
    // twice in the list, the later x wins.
    set.clear();
    for (const OffsetX& o : offsets)
        set[o.offset].x = o.x;
}

void FakeSystemContext::setStaves(const QVector<StaffViewEntry>& staves, int firstStaff)
{
    m_staves = staves;
    m_firstStaff = firstStaff;
    // The layouts only grow, so values a test has already set survive, and a shorter staff list
    // leaves the surplus layouts in place.
    if (staffLayouts.size() < size_t(staves.size()))
        staffLayouts.resize(size_t(staves.size()));
}

void FakeSystemContext::setCurrentStaff(int entry)
{
    // The entry is an index into the staff list, without the first staff added. An index out of
    // range leaves the current staff as it was.
    if (entry < 0 || entry >= m_staves.size())
        return;
    const StaffViewEntry& e = m_staves[entry];
    m_currentTrack = e.trackIndex;
    m_currentEntry = entry;
    // Without a view, trackAlone keeps whatever the test has set; with one, a track that has no
    // view counts as not alone.
    if (m_view) {
        const kv::TrackView* first = m_view->findFirstViewOfTrack(e.trackIndex);
        trackAlone = first && first->isAlone();
    }
    m_currentViewType = e.trackViewType;
    showsNotation = false;
    showsSlash = false;
    // One track can own several entries, so all of them are searched: with entries of type 1 and 4
    // for the same track, both flags are set whichever entry is current.
    for (const StaffViewEntry& other : m_staves) {
        if (other.trackIndex != m_currentTrack)
            continue;
        if (other.trackViewType == 1)
            showsNotation = true;
        else if (other.trackViewType == 4)
            showsSlash = true;
    }
}

void FakeSystemContext::setCurrentBar(int bar, int signatureSpacing)
{
    m_currentBar = bar;
    m_currentSignatureSpacing = signatureSpacing;
}

// A bar outside the range yields a shared default record. The reference points into barRecords
// otherwise, so don't keep it across setBars().
const BarLayout& FakeSystemContext::barLayout(int bar) const
{
    static const BarLayout none;
    return containsBar(bar) ? barRecords[size_t(bar - m_firstBar)] : none;
}

const StaffLayout& FakeSystemContext::staffLayout(int staff) const
{
    static const StaffLayout none;
    // Staff numbers start at the first staff: with first staff 2, staff 3 is slot 1.
    const int slot = staff - m_firstStaff;
    return slot >= 0 && size_t(slot) < staffLayouts.size() ? staffLayouts[size_t(slot)] : none;
}

int FakeSystemContext::barWidth(int bar) const
{
    const BarLayout& b = barLayout(bar);
    // A forced width counts only for a bar with a natural width: 200 forced to 260 gives 260, but
    // 0 forced to 260 stays 0, which keeps a collapsed bar collapsed.
    return b.naturalWidth != 0 && b.forcedWidth != 0 ? b.forcedWidth : b.naturalWidth;
}

int FakeSystemContext::barX(int bar) const
{
    return m_position.x() + barLayout(bar).x;
}

// With the system at x 10, a bar at 200 and an offset at 20, the result is 230.
int FakeSystemContext::offsetX(int bar, const utils::rational& offset) const
{
    return barX(bar) + offsetSpacing(bar, offset).x;
}

// Relative to the system: position() is not included, unlike in barX().
QRect FakeSystemContext::barRect(int bar, int staff) const
{
    if (!containsBar(bar))
        return {};
    QRect rect = staffRect(staff);
    rect.translate(barLayout(bar).x, 0);
    rect.setWidth(barWidth(bar));
    return rect;
}

QRect FakeSystemContext::staffRect(int staff) const
{
    const StaffLayout& s = staffLayout(staff);
    // The width is the sum of the bar widths; gaps between the bars' x values don't count. With no
    // bars, lastBar() is firstBar() - 1 and the width is 0.
    int width = 0;
    for (int b = firstBar(); b <= lastBar(); ++b)
        width += barWidth(b);
    return QRect(0, s.originY + s.top, width, s.height);
}

int FakeSystemContext::lastResizableBar() const
{
    // Unless a test sets a bar, this is the last but one: bars 0 to 3 give 2, and a single bar 0
    // gives -1.
    return lastResizable >= 0 ? lastResizable : lastBar() - 1;
}

bool FakeSystemContext::isBarCollapsed(int bar) const
{
    return barLayout(bar).naturalWidth == 0;
}

int FakeSystemContext::signatureSpacing(int bar) const
{
    return containsBar(bar) ? barLayout(bar).signatureSpacing : 0;
}

// Null means the bar is out of range or was never given offsets. The lookup uses find() so that
// asking adds no entry.
const std::map<utils::rational, OffsetSpacing>* FakeSystemContext::offsetsOf(int bar) const
{
    auto it = m_offsets.find(bar);
    return containsBar(bar) && it != m_offsets.end() ? &it->second : nullptr;
}

bool FakeSystemContext::hasDrawingOffsets(int bar) const
{
    const auto* set = offsetsOf(bar);
    return set && !set->empty();
}

bool FakeSystemContext::hasDrawingOffset(int bar, const utils::rational& offset) const
{
    const auto* set = offsetsOf(bar);
    return set && set->count(offset) != 0;
}

// Steps to the next offset, across bars if needed, and changes both arguments only on success.
// With 0 and 1/4 in bar 0 and 0 in bar 2, it goes from 0 to 1/4, then to bar 2, then returns
// false.
bool FakeSystemContext::advanceDrawingOffset(int& bar, utils::rational& offset) const
{
    // The starting point must itself be a stored offset; this check also ensures that the set used
    // below is not null.
    if (!hasDrawingOffset(bar, offset))
        return false;
    const auto* set = offsetsOf(bar);
    auto next = set->upper_bound(offset);
    if (next != set->end()) {
        offset = next->first;
        return true;
    }
    for (int b = bar + 1; b <= lastBar(); ++b) {
        if (hasDrawingOffsets(b)) {
            bar = b;
            offset = offsetsOf(b)->begin()->first;
            return true;
        }
    }
    return false;
}

const OffsetSpacing& FakeSystemContext::offsetSpacing(int bar, const utils::rational& offset) const
{
    static const OffsetSpacing none;
    const auto* set = offsetsOf(bar);
    if (!set)
        return none;
    auto it = set->find(offset);
    return it == set->end() ? none : it->second;
}

int FakeSystemContext::offsetLeadingRoom(int bar, const utils::rational& offset) const
{
    // setOffsets() fills in x alone, so the lead is the default one.
    return offsetSpacing(bar, offset).lead;
}

QRect FakeSystemContext::resizeHandleRect(int bar, int staff) const
{
    // Here the position is added. The handle is centred on the bar's right edge and sits above the
    // staff: for a bar at (100, 50), 200 wide, and a 16 by 10 pixmap, right() is 299 and the
    // handle starts at (291, 40).
    const QRect r = barRect(bar, staff).translated(m_position);
    const QSize pixmap = m_context ? m_context->pullPixmap().size() : QSize();
    return QRect(r.right() - pixmap.width() / 2, r.top() - pixmap.height(), pixmap.width(),
                 pixmap.height());
}

void FakeSystemContext::addHitZone(int type, const QRect& rect, int staff, int data)
{
    hitZones.push_back(HitZoneCall{type, rect, staff, data});
}

bool FakeSystemContext::addBarBandElement(int staff, int bar, int kind, int group, int data)
{
    barElements.push_back(BandElement{staff, bar, kind, group, utils::rational(), data, true});
    // One record serves a kind on a staff and group across all bars, so its flags are those of the
    // latest registration.
    BandRecord& band = bandEntriesToFill(staff, group)[kind];
    band.kind = kind;
    band.offsets[bar].insert(utils::rational());
    // Zero data is not stored; the offset set still shows that the element exists.
    if (data != 0)
        band.data[{bar, utils::rational()}] = data;
    band.barLevel = true;
    band.wholeBar = true;
    return true;
}

bool FakeSystemContext::addBeatBandElement(int staff, int bar, int kind, int group,
                                           const utils::rational& offset, int data, bool wholeBar)
{
    beatElements.push_back(BandElement{staff, bar, kind, group, offset, data, wholeBar});
    BandRecord& band = bandEntriesToFill(staff, group)[kind];
    band.kind = kind;
    band.offsets[bar].insert(offset);
    if (data != 0)
        band.data[{bar, offset}] = data;
    band.wholeBar = wholeBar;
    band.barLevel = false;
    return true;
}

// Equal texts share an index: "p", "f", "p" give 0, 1, 0.
int FakeSystemContext::internBandText(const QString& text)
{
    const qsizetype found = texts.indexOf(text);
    if (found >= 0)
        return int(found);
    texts.append(text);
    return int(texts.size()) - 1;
}

// Beats are not compared, so registering the same one twice gives two indices. What is kept is its
// model index, not a pointer to the beat.
int FakeSystemContext::registerBandBeat(const kv::Beat& beat)
{
    kv::ScoreModelIndex index;
    beat.buildModelIndex(index);
    beats.push_back(index);
    return int(beats.size()) - 1;
}

QString FakeSystemContext::bandText(int index) const
{
    return index >= 0 && index < texts.size() ? texts.at(index) : QString();
}

kv::ScoreModelIndex FakeSystemContext::bandBeat(int index) const
{
    return index >= 0 && size_t(index) < beats.size() ? beats[size_t(index)]
                                                      : kv::ScoreModelIndex();
}

VolumeRamp FakeSystemContext::volumeRamp(int index) const
{
    return index >= 0 && size_t(index) < ramps.size() ? ramps[size_t(index)] : VolumeRamp();
}

// Looks up without inserting, so a staff or group with no records yields a shared empty map.
const std::map<int, BandRecord>& FakeSystemContext::bandEntries(int staff, int group) const
{
    static const std::map<int, BandRecord> none;
    auto staffIt = m_bands.find(staff);
    if (staffIt == m_bands.end())
        return none;
    auto groupIt = staffIt->second.find(group);
    return groupIt == staffIt->second.end() ? none : groupIt->second;
}

std::map<int, BandRecord>& FakeSystemContext::bandEntriesToFill(int staff, int group)
{
    // Creates missing levels on first use. Map nodes don't move, so the reference stays valid
    // while other staves and groups are added.
    return m_bands[staff][group];
}
