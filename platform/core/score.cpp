/*
 * Ties a score's model, cursor, views and command stack together. Most calls are passed on to the
 * model, while loading empties the score, reads with notifications blocked and then announces the
 * result once. The NotUndoable setters check their whole range first and write straight to the
 * bars without recording a command, so undoable commands can use them for their own work.
 */
#include "kv/score.h"

#include "filesystem/filehandle.h"
#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/commandstack.h"
#include "kv/core.h"
#include "kv/coreexception.h"
#include "kv/importer.h"
#include "kv/masterbar.h"
#include "kv/mastertrack.h"
#include "kv/scorecursor.h"
#include "kv/scoremodel.h"
#include "kv/scoreviewcollection.h"
#include "kv/track.h"
#include "kv/voice.h"

namespace kv {

Score::Score()
    : m_model(std::make_unique<ScoreModel>(this)), m_cursor(std::make_unique<ScoreCursor>(this)),
      m_views(std::make_unique<ScoreViewCollection>(this)),
      m_commandStack(std::make_unique<CommandStack>(this))
{
}

// The command stack goes first, because its commands refer to the model. The cursor and the views
// are destroyed after this body, when m_model is already null, so their destructors must not rely
// on it.
Score::~Score()
{
    // Nothing is announced while the model goes away.
    m_notificationsBlocked = true;
    m_commandStack.reset();
    m_model.reset();
}

void Score::load(filesystem::FileHandle& handle)
{
    Importer* importer = Core::instance().importerByHandle(handle);
    if (!importer)
        KV_THROW("No importer recognises this file");
    load(handle, *importer);
}

void Score::load(filesystem::FileHandle& handle, Importer& importer)
{
    // Finding an importer may have read from the handle, so reading starts again from the
    // beginning.
    handle.seek(0);
    loadWith([&] { importer.load(handle, *this); });
}

std::unique_ptr<Score> Importer::read(filesystem::FileHandle& handle)
{
    auto score = std::make_unique<Score>();
    score->load(handle, *this);
    return score;
}

// The old content and the undo history are gone before reading starts, so a failed load leaves an
// empty score, not the previous one.
void Score::loadWith(const std::function<void()>& read)
{
    m_commandStack->clear();
    m_model->clear();
    m_loadWarnings.clear();
    // The earlier state is kept and put back, so a caller that had already blocked notifications
    // still has them blocked afterwards.
    const bool blocked = m_notificationsBlocked;
    m_notificationsBlocked = true;
    try {
        // A CoreException passes through unchanged, while other standard exceptions are turned
        // into an "Import failed" error. Both paths drop whatever was half read.
        read();
    } catch (const CoreException&) {
        m_notificationsBlocked = blocked;
        m_model->clear();
        throw;
    } catch (const std::exception& e) {
        m_notificationsBlocked = blocked;
        m_model->clear();
        KV_THROW(std::string("Import failed: ") + e.what());
    }
    m_notificationsBlocked = blocked;
    // Sent only after the flag is restored, since it would otherwise be swallowed by the block set
    // above.
    notifyChange(evt::ScoreLoaded{});
}

MasterTrack* Score::masterTrack() const
{
    return m_model->masterTrack();
}

int Score::trackCount() const
{
    return m_model->trackCount();
}

Track* Score::track(int index) const
{
    return m_model->track(index);
}

int Score::barCount() const
{
    return m_model->barCount();
}

Track* Score::addTrack(const std::string& instrumentId, const std::string& name, int index)
{
    return m_model->addTrack(instrumentId, name, index);
}

bool Score::removeTrack(int index)
{
    return m_model->removeTrack(index);
}

bool Score::swapTracks(int a, int b)
{
    return m_model->swapTracks(a, b);
}

// Assigns into the existing cursor object instead of replacing it, so pointers to the cursor stay
// valid. With no tracks or no bars it stays in its freshly built state.
void Score::initCursor()
{
    *m_cursor = ScoreCursor(this);
    if (!hasTracks() || barCount() == 0)
        return;
    // The two moves below are one reset, so the cursor's signals are held back until both are
    // done.
    const bool blocked = m_cursor->blockSignals(true);
    m_cursor->moveToTrackAndBarIndex(0, 0, false);
    m_cursor->firstBeat();
    m_cursor->blockSignals(blocked);
}

bool Score::insertBars(int index, int count)
{
    return m_model->insertBars(index, count);
}

bool Score::removeBars(int first, int count)
{
    return m_model->removeBars(first, count);
}

void Score::clear()
{
    // The recorded commands describe the content being removed, so the history goes with it.
    m_commandStack->clear();
    m_model->clear();
}

std::string Score::property(int id) const
{
    return m_model->property(id);
}

bool Score::setProperty(int id, const std::string& value)
{
    return m_model->setProperty(id, value);
}

bool Score::setHeaderAndFooter(int kind, const std::string& text)
{
    return m_model->setHeaderAndFooter(kind, text);
}

bool Score::setFullScoreSystemsLayoutNotUndoable(const QList<int>& counts)
{
    return m_model->setFullScoreSystemsLayout(counts);
}

bool Score::setTrackSystemsLayoutNotUndoable(Track* track, const QList<int>& counts)
{
    // A null track or one from another score's model is refused before anything is changed.
    return track && track->model() == m_model.get() && track->setSystemsLayout(counts);
}

// Both ends are inclusive: with 4 bars, 0 to 3 is valid and 0 to 4 is not. In a score without bars
// no range passes.
bool Score::validMasterRange(const ScoreModelRange& r) const
{
    return r.firstBar >= 0 && r.firstBar <= r.lastBar && r.lastBar < barCount();
}

// The track lookup may give null for a bad index, which is tested before its staff count is read.
bool Score::validBarRange(const ScoreModelRange& r) const
{
    const Track* t = track(r.track);
    return validMasterRange(r) && t && r.staff >= 0 && r.staff < t->staffCount();
}

bool Score::setMasterBarAttributeNotUndoable(std::uint32_t id, const utils::Variant& value,
                                             const ScoreModelRange& range)
{
    // Checked before the vector is built, so that a negative bar count is never turned into a huge
    // size.
    if (!validMasterRange(range))
        return false;
    return setMasterBarAttributesNotUndoable(
        id, std::vector<utils::Variant>(std::size_t(range.barCount()), value), range);
}

bool Score::setMasterBarAttributesNotUndoable(std::uint32_t id,
                                              const std::vector<utils::Variant>& values,
                                              const ScoreModelRange& range)
{
    if (!validMasterRange(range) || int(values.size()) != range.barCount())
        return false;
    // All values are checked before the first write, so a refused one leaves every bar as it was.
    for (const utils::Variant& v : values) {
        if (!AttributeContainer::isAcceptable(id, v))
            return false;
    }
    // values[0] belongs to firstBar: for bars 3 to 5, bar 5 takes values[2].
    for (int b = range.firstBar; b <= range.lastBar; ++b)
        masterTrack()->masterBar(b)->setAttribute(id, values[std::size_t(b - range.firstBar)]);
    return true;
}

bool Score::unsetMasterBarAttributeNotUndoable(std::uint32_t id, const ScoreModelRange& range)
{
    if (!validMasterRange(range))
        return false;
    for (int b = range.firstBar; b <= range.lastBar; ++b)
        masterTrack()->masterBar(b)->unsetAttribute(id);
    return true;
}

bool Score::setBarAttributeNotUndoable(std::uint32_t id, const utils::Variant& value,
                                       const ScoreModelRange& range)
{
    if (!validBarRange(range))
        return false;
    return setBarAttributesNotUndoable(
        id, std::vector<utils::Variant>(std::size_t(range.barCount()), value), range);
}

bool Score::setBarAttributesNotUndoable(std::uint32_t id, const std::vector<utils::Variant>& values,
                                        const ScoreModelRange& range)
{
    if (!validBarRange(range) || int(values.size()) != range.barCount())
        return false;
    for (const utils::Variant& v : values) {
        if (!AttributeContainer::isAcceptable(id, v))
            return false;
    }
    // validBarRange has already shown that the track and the staff exist, so neither is tested
    // again.
    Track* t = track(range.track);
    for (int b = range.firstBar; b <= range.lastBar; ++b)
        t->bar(b, range.staff)->setAttribute(id, values[std::size_t(b - range.firstBar)]);
    return true;
}

bool Score::unsetBarAttributeNotUndoable(std::uint32_t id, const ScoreModelRange& range)
{
    if (!validBarRange(range))
        return false;
    Track* t = track(range.track);
    for (int b = range.firstBar; b <= range.lastBar; ++b)
        t->bar(b, range.staff)->unsetAttribute(id);
    return true;
}

} // namespace kv
