// Undoable setters of kv::Score: each change is one command on the score's command stack. The
// commands keep track indices, not pointers, so that they never reach a removed track.
#include "kv/score.h"

#include "kv/attributeids.h"
#include "kv/bar.h"
#include "kv/commandstack.h"
#include "kv/functioncommand.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/trackview.h"
#include "kv/trackviewgroup.h"

#include <functional>
#include <utility>

namespace kv {

// The stack runs apply once when the command is pushed. Callers that have already made their
// change must therefore skip that first run, and the others rely on it to make the change.
void Score::pushCommand(const std::string& text, std::function<void()> apply,
                        std::function<void()> restore)
{
    m_commandStack->push(
        std::make_unique<FunctionCommand>(text, std::move(apply), std::move(restore)));
}

// Common path of the simple track setters. Both functions get the track found by index at the time
// they run, and restore must carry the old value itself, read by the caller before this call.
bool Score::setTrackValue(int track, const std::string& text,
                          const std::function<bool(Track&)>& apply,
                          const std::function<void(Track&)>& restore)
{
    Track* t = m_model->track(track);
    if (!t)
        return false;
    // Try the change first, so that a refused value records nothing; the command then
    // re-applies it on redo.
    if (!apply(*t))
        return false;
    // The lambda keeps its own copy of this flag, and mutable lets it change that copy. The run
    // made by the push clears it and does nothing; each later run is a redo and applies the value.
    bool first = true;
    pushCommand(
        text,
        [this, track, apply, first]() mutable {
            if (first) {
                first = false;
                return;
            }
            // Looked up again by index, so the command does nothing if no track is there any more.
            if (Track* t = m_model->track(track))
                apply(*t);
        },
        [this, track, restore] {
            if (Track* t = m_model->track(track))
                restore(*t);
        });
    return true;
}

bool Score::setTrackName(int track, const std::string& name)
{
    const Track* t = this->track(track);
    // A missing track gives an empty old name, which is never used because setTrackValue then
    // returns false without recording.
    const std::string old = t ? t->name() : std::string();
    return setTrackValue(
        track, "Track name",
        [name](Track& t) {
            t.setName(name);
            return true;
        },
        [old](Track& t) { t.setName(old); });
}

bool Score::setTrackShortName(int track, const std::string& name)
{
    const Track* t = this->track(track);
    const std::string old = t ? t->shortName() : std::string();
    return setTrackValue(
        track, "Track short name",
        [name](Track& t) {
            t.setShortName(name);
            return true;
        },
        [old](Track& t) { t.setShortName(old); });
}

bool Score::setTrackColor(int track, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const Track* t = this->track(track);
    // Captured by value before the change, as undo needs the three components the track had at
    // this point.
    const auto old = t ? t->color() : std::array<std::uint8_t, 3>{};
    return setTrackValue(
        track, "Track colour",
        [r, g, b](Track& t) {
            t.setColor(r, g, b);
            return true;
        },
        [old](Track& t) { t.setColor(old[0], old[1], old[2]); });
}

bool Score::setTrackInstrument(int track, const std::string& instrumentId)
{
    const Track* t = this->track(track);
    // Tested here, unlike in the setters above, because the old state is read through the pointer
    // without a fallback.
    if (!t)
        return false;
    // The tuning and the capo are saved along with the instrument, so that undo brings back all
    // three even if the new instrument alters them.
    const std::string oldId = t->instrument()->id();
    const GuitarTuning oldTuning = t->tuning();
    const int oldCapo = t->capoFret();
    return setTrackValue(
        track, "Track instrument",
        [instrumentId](Track& t) { return t.setInstrument(instrumentId); },
        [oldId, oldTuning, oldCapo](Track& t) {
            // The instrument goes first, so that the saved tuning and capo overwrite whatever
            // setInstrument puts in their place.
            t.setInstrument(oldId);
            t.setTuning(oldTuning);
            t.setCapoFret(oldCapo);
        });
}

namespace {

// The state is captured by value, as the returned function outlives this call inside the command.
std::function<bool(Track&)> playbackState(int state)
{
    return [state](Track& t) { return t.setPlaybackState(state); };
}

} // namespace

bool Score::setTrackPlaybackSolo(int track)
{
    const Track* t = this->track(track);
    // The full earlier state is kept, not just whether solo was on: a muted track that is soloed
    // becomes muted again on undo.
    const int old = t ? t->playbackState() : 0;
    return setTrackValue(track, "Track solo", playbackState(Track::PlaybackSolo),
                         [old](Track& t) { t.setPlaybackState(old); });
}

bool Score::setTrackPlaybackMute(int track)
{
    const Track* t = this->track(track);
    const int old = t ? t->playbackState() : 0;
    return setTrackValue(track, "Track mute", playbackState(Track::PlaybackMute),
                         [old](Track& t) { t.setPlaybackState(old); });
}

bool Score::setTrackPlaybackDefault(int track)
{
    const Track* t = this->track(track);
    const int old = t ? t->playbackState() : 0;
    return setTrackValue(track, "Track playback", playbackState(Track::PlaybackDefault),
                         [old](Track& t) { t.setPlaybackState(old); });
}

namespace {

// The staff types of one track's group in every view of the score (-1 where a view does not
// show the track), in view order.
std::vector<int> groupTypes(const ScoreViewCollection& views, int track)
{
    std::vector<int> types;
    // A view without the track still adds an entry, so that position i in the result always stands
    // for view i.
    for (int i = 0; i < views.count(); ++i) {
        const ScoreView* view = views.view(i);
        const TrackViewGroup* group = view ? view->trackViewGroupOfTrack(track) : nullptr;
        types.push_back(group ? group->types() : -1);
    }
    return types;
}

// Views are matched by position. Views beyond the recorded ones are left alone, as are entries of
// -1 and views that no longer show the track. A recorded 0 is written, since it is a real state
// with no staff type shown.
void restoreGroupTypes(const ScoreViewCollection& views, int track, const std::vector<int>& types)
{
    for (int i = 0; i < views.count() && std::size_t(i) < types.size(); ++i) {
        const ScoreView* view = views.view(i);
        TrackViewGroup* group = view ? view->trackViewGroupOfTrack(track) : nullptr;
        if (group && types[std::size_t(i)] >= 0)
            group->setTypes(types[std::size_t(i)]);
    }
}

// Shows (on) or hides one staff type (a TrackView type) of a track: the track's flag and the
// track's group in every view change together (the staves a view shows are its groups' types),
// and undo gives each its own earlier state back. `push` records the command.
bool setTrackStaff(Score& score, int track, int type, bool on,
                   const std::function<void(const std::string&, std::function<void()>,
                                            std::function<void()>)>& push)
{
    Track* t = score.track(track);
    if (!t)
        return false;
    // Any type other than standard notation and tablature is treated as slash, here and in the two
    // functions below.
    const auto flag = [type](const Track& t) {
        return type == TrackView::StandardNotation ? t.hasStandardNotation()
               : type == TrackView::Tablature      ? t.hasTablature()
                                                   : t.hasSlash();
    };
    const auto setFlag = [type](Track& t, bool on) {
        if (type == TrackView::StandardNotation)
            t.setStandardNotation(on);
        else if (type == TrackView::Tablature)
            t.setTablature(on);
        else
            t.setSlash(on);
    };
    const auto announce = [&score, type, track] {
        if (type == TrackView::StandardNotation)
            score.notifyChange(evt::StdNotationStateChanged{track});
        else if (type == TrackView::Tablature)
            score.notifyChange(evt::TablatureStateChanged{track});
        else
            score.notifyChange(evt::SlashStateChanged{track});
    };
    // The flag and the groups are saved separately because they can differ: a view may hide a
    // staff whose flag is on, and undo must bring back just that mix.
    const bool oldFlag = flag(*t);
    const std::vector<int> oldTypes = groupTypes(score.views(), track);
    std::vector<int> newTypes = oldTypes;
    // Types are combined as bits. If the bits were 1 and 2, switching 2 on would turn 1 into 3,
    // and switching it off would turn 3 back into 1. The -1 entries stay as they are.
    for (int& types : newTypes) {
        if (types >= 0)
            types = on ? (types | type) : (types & ~type);
    }
    // Used for the first change, for redo and for undo. It captures the track index, so the track
    // is looked up on each run, and the score by reference, so the score must outlive the command.
    const auto apply = [&score, track, flag, setFlag, announce](bool on,
                                                                const std::vector<int>& types) {
        Track* t = score.track(track);
        if (!t)
            return;
        // The groups are written before the flag, so that a listener told by the track of the new
        // flag already finds the views up to date.
        restoreGroupTypes(score.views(), track, types);
        // Must be read before setFlag, since afterwards the flag equals the requested value in
        // either case.
        const bool unchanged = flag(*t) == on;
        setFlag(*t, on);
        // The track announces a change of its flag; a change of the groups alone is announced
        // here.
        if (unchanged)
            announce();
    };
    // The change is made here, so the command's first run, caused by the push, has to be skipped.
    apply(on, newTypes);
    bool first = true;
    push(
        type == TrackView::StandardNotation ? "Standard notation"
        : type == TrackView::Tablature      ? "Tablature"
                                            : "Slash",
        [apply, on, newTypes, first]() mutable {
            // Reads the flag and clears it in one step: true on the first run, false on each redo.
            if (std::exchange(first, false))
                return;
            apply(on, newTypes);
        },
        [apply, oldFlag, oldTypes] { apply(oldFlag, oldTypes); });
    return true;
}

} // namespace

bool Score::setStdNotation(int track, bool on)
{
    // setTrackStaff is a free function, so the recording step is passed in as a lambda that calls
    // the member pushCommand. The tablature and slash setters do the same.
    return setTrackStaff(*this, track, TrackView::StandardNotation, on,
                         [this](const std::string& text, std::function<void()> apply,
                                std::function<void()> restore) {
                             pushCommand(text, std::move(apply), std::move(restore));
                         });
}

bool Score::setTablature(int track, bool on)
{
    return setTrackStaff(*this, track, TrackView::Tablature, on,
                         [this](const std::string& text, std::function<void()> apply,
                                std::function<void()> restore) {
                             pushCommand(text, std::move(apply), std::move(restore));
                         });
}

bool Score::setSlash(int track, bool on)
{
    return setTrackStaff(*this, track, TrackView::Slash, on,
                         [this](const std::string& text, std::function<void()> apply,
                                std::function<void()> restore) {
                             pushCommand(text, std::move(apply), std::move(restore));
                         });
}

void Score::setConcertTone(bool on)
{
    // Read before the push, because the push already switches the setting. A command is recorded
    // even when the value stays the same.
    const bool old = m_model->concertTone();
    pushCommand(
        "Concert tone", [this, on] { m_model->setConcertTone(on); },
        [this, old] { m_model->setConcertTone(old); });
}

bool Score::createBar(int index)
{
    // An index equal to barCount() is allowed and appends: with 4 bars, 0 to 4 are accepted. The
    // upper limit is tested here because the command itself has no way to report a refusal.
    if (index < 0 || index > barCount() || barCount() >= ScoreModel::MaxBars)
        return false;
    pushCommand(
        "Create bar", [this, index] { m_model->createBar(index); },
        [this, index] { m_model->removeBars(index, 1); });
    return true;
}

// Systems layouts.

bool Score::setFullScoreSystemsLayout(const QList<int>& counts)
{
    // The range 0 to -1 is empty, so only the layout changes and no bar loses its width ratio.
    return setFullScoreSystemsLayoutAndResetAttributes(counts, 0, -1);
}

bool Score::setFullScoreSystemsLayoutAndResetAttributesNotUndoable(const QList<int>& counts,
                                                                   int firstBar, int lastBar)
{
    // The layout is set first, so a refused one leaves the width ratios untouched.
    if (!setFullScoreSystemsLayoutNotUndoable(counts))
        return false;
    // The range is clamped, not refused: with 8 bars, -3 to 100 becomes 0 to 7. Without bars, last
    // is -1 and the loop does not run.
    const int last = std::min(lastBar, barCount() - 1);
    for (int b = std::max(firstBar, 0); b <= last; ++b)
        masterTrack()->masterBar(b)->unsetAttribute(attr::MasterBarWidthRatio);
    return true;
}

bool Score::setFullScoreSystemsLayoutAndResetAttributes(const QList<int>& counts, int firstBar,
                                                        int lastBar)
{
    // Counts are checked before the push because the command ignores the result of the function it
    // calls. An empty list passes this test.
    for (int c : counts) {
        if (c < 1)
            return false;
    }
    const QList<int> oldCounts = m_model->fullScoreSystemsLayout();
    // Only bars that carry a width ratio are remembered. The others had none before, so undo has
    // nothing to write for them.
    std::vector<std::pair<int, utils::Variant>> oldWidths;
    const int last = std::min(lastBar, barCount() - 1);
    for (int b = std::max(firstBar, 0); b <= last; ++b) {
        const MasterBar* mb = masterTrack()->masterBar(b);
        if (mb->hasAttribute(attr::MasterBarWidthRatio))
            oldWidths.emplace_back(b, mb->attribute(attr::MasterBarWidthRatio));
    }
    pushCommand(
        "Systems layout",
        [this, counts, firstBar, lastBar] {
            // Does the work both on the push and on redo, clamping the range anew each time.
            setFullScoreSystemsLayoutAndResetAttributesNotUndoable(counts, firstBar, lastBar);
        },
        [this, oldCounts, oldWidths] {
            for (const auto& [b, v] : oldWidths) {
                if (MasterBar* mb = masterTrack()->masterBar(b))
                    mb->setAttribute(attr::MasterBarWidthRatio, v);
            }
            m_model->setFullScoreSystemsLayout(oldCounts);
        });
    return true;
}

bool Score::setTrackSystemsLayout(Track* track, const QList<int>& counts)
{
    return setTrackSystemsLayoutAndResetAttributes(track, counts, 0, -1);
}

bool Score::setTrackSystemsLayoutAndResetAttributesNotUndoable(Track* track,
                                                               const QList<int>& counts,
                                                               int firstBar, int lastBar)
{
    // This call also refuses a null or foreign track, so the pointer is used only after it has
    // succeeded.
    if (!setTrackSystemsLayoutNotUndoable(track, counts))
        return false;
    const int last = std::min(lastBar, track->barCount() - 1);
    // Bars belong to a staff, so the range is cleared once per staff, whereas master bars need a
    // single pass.
    for (int s = 0; s < track->staffCount(); ++s) {
        for (int b = std::max(firstBar, 0); b <= last; ++b)
            track->bar(b, s)->unsetAttribute(attr::BarWidthRatio);
    }
    return true;
}

bool Score::setTrackSystemsLayoutAndResetAttributes(Track* track, const QList<int>& counts,
                                                    int firstBar, int lastBar)
{
    // The command below keeps only an index, which would point at an unrelated track of this score
    // if the given one came from another.
    if (!track || track->model() != m_model.get())
        return false;
    for (int c : counts) {
        if (c < 1)
            return false;
    }
    // Taken now because the pointer must not go into the command, where the track could be removed
    // before an undo or redo.
    const int index = track->index();
    const QList<int> oldCounts = track->systemsLayout();
    // A saved width needs both staff and bar to find its place again. For 2 staves and bars 0 to
    // 3, up to 8 entries are stored.
    struct OldWidth
    {
        int staff, bar;
        utils::Variant value;
    };
    std::vector<OldWidth> oldWidths;
    const int last = std::min(lastBar, track->barCount() - 1);
    for (int s = 0; s < track->staffCount(); ++s) {
        for (int b = std::max(firstBar, 0); b <= last; ++b) {
            const Bar* bar = track->bar(b, s);
            if (bar->hasAttribute(attr::BarWidthRatio))
                oldWidths.push_back({s, b, bar->attribute(attr::BarWidthRatio)});
        }
    }
    pushCommand(
        "Track systems layout",
        [this, index, counts, firstBar, lastBar] {
            // The track is found by its index again on every run, and a missing one makes the run
            // do nothing.
            if (Track* t = this->track(index))
                setTrackSystemsLayoutAndResetAttributesNotUndoable(t, counts, firstBar, lastBar);
        },
        [this, index, oldCounts, oldWidths] {
            Track* t = this->track(index);
            if (!t)
                return;
            for (const OldWidth& w : oldWidths) {
                // The bar is checked on undo, so a saved width whose bar is not found is skipped.
                if (Bar* bar = t->bar(w.bar, w.staff))
                    bar->setAttribute(attr::BarWidthRatio, w.value);
            }
            t->setSystemsLayout(oldCounts);
        });
    return true;
}

// Attributes over a range.

bool Score::setAttributeValues(bool master, std::uint32_t id,
                               const std::vector<std::optional<utils::Variant>>& values,
                               const ScoreModelRange& range)
{
    // One value per bar is required, and an empty optional means that the attribute is to be
    // removed from that bar. This lets setting, unsetting and undo share one path.
    if (!(master ? validMasterRange(range) : validBarRange(range)) ||
        int(values.size()) != range.barCount())
        return false;
    for (const auto& v : values) {
        // Removals carry no value and so are not checked. A single unacceptable value refuses the
        // whole call before anything is recorded.
        if (v && !AttributeContainer::isAcceptable(id, *v))
            return false;
    }
    // Finds the bar anew on each call and keeps no pointers, as a command may run long after
    // tracks or bars have changed.
    const auto containerAt = [this, master, range](int b) -> AttributeContainer* {
        if (master)
            return masterTrack()->masterBar(b);
        Track* t = track(range.track);
        return t ? t->bar(b, range.staff) : nullptr;
    };
    std::vector<std::optional<utils::Variant>> old;
    for (int b = range.firstBar; b <= range.lastBar; ++b) {
        // Not tested for null, since the range has just been validated against the current score.
        const AttributeContainer* c = containerAt(b);
        // A bar without the attribute is stored as an empty optional, so undo removes the
        // attribute there instead of leaving some value behind.
        old.push_back(c->hasAttribute(id) ? std::optional(c->attribute(id)) : std::nullopt);
    }
    // Builds the function for either direction from a list of values, copied into it. For bars 2
    // to 4 and the list {x, empty, y}, bar 2 gets x, bar 3 loses the attribute and bar 4 gets y.
    const auto writer = [containerAt, id, range](std::vector<std::optional<utils::Variant>> vs) {
        return [containerAt, id, range, vs] {
            for (int b = range.firstBar; b <= range.lastBar; ++b) {
                AttributeContainer* c = containerAt(b);
                if (!c)
                    continue;
                const auto& v = vs[std::size_t(b - range.firstBar)];
                if (v)
                    c->setAttribute(id, *v);
                else
                    c->unsetAttribute(id);
            }
        };
    };
    // Nothing has been written so far; the push runs the first writer, and undo runs the second.
    pushCommand(master ? "Master bar attribute" : "Bar attribute", writer(values), writer(old));
    return true;
}

bool Score::setMasterBarAttribute(std::uint32_t id, const utils::Variant& value,
                                  const ScoreModelRange& range)
{
    // The vector is built before the range is checked, so a negative count is raised to 0 here to
    // avoid a huge size. setAttributeValues then refuses the range.
    return setAttributeValues(true, id,
                              std::vector<std::optional<utils::Variant>>(
                                  std::size_t(std::max(range.barCount(), 0)), value),
                              range);
}

bool Score::setMasterBarAttributes(std::uint32_t id, const std::vector<utils::Variant>& values,
                                   const ScoreModelRange& range)
{
    // Each value becomes a filled optional, so this path never removes an attribute. A list whose
    // length differs from the range is refused by setAttributeValues.
    return setAttributeValues(
        true, id, std::vector<std::optional<utils::Variant>>(values.begin(), values.end()), range);
}

bool Score::unsetMasterBarAttribute(std::uint32_t id, const ScoreModelRange& range)
{
    // The vector holds only empty optionals, one per bar, and each of them means removal. Undo
    // gives a value back just to the bars that had one.
    return setAttributeValues(
        true, id,
        std::vector<std::optional<utils::Variant>>(std::size_t(std::max(range.barCount(), 0))),
        range);
}

bool Score::setBarAttribute(std::uint32_t id, const utils::Variant& value,
                            const ScoreModelRange& range)
{
    // With false the range must also name an existing track and staff, and only that staff's bars
    // are changed.
    return setAttributeValues(false, id,
                              std::vector<std::optional<utils::Variant>>(
                                  std::size_t(std::max(range.barCount(), 0)), value),
                              range);
}

bool Score::setBarAttributes(std::uint32_t id, const std::vector<utils::Variant>& values,
                             const ScoreModelRange& range)
{
    return setAttributeValues(
        false, id, std::vector<std::optional<utils::Variant>>(values.begin(), values.end()), range);
}

bool Score::unsetBarAttribute(std::uint32_t id, const ScoreModelRange& range)
{
    // As for master bars, empty optionals ask for removal, here on the bars of the one staff named
    // in the range.
    return setAttributeValues(
        false, id,
        std::vector<std::optional<utils::Variant>>(std::size_t(std::max(range.barCount(), 0))),
        range);
}

} // namespace kv
