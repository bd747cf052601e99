/*
 * Owns the tracks and the master track and holds the score-wide settings. Edits check their
 * arguments first, then change the data, then tell the score if there is one. Bar edits go to the
 * master track and to each track alike, which keeps their bar counts equal, and renumberTracks()
 * keeps a track's index equal to its place in the list. Removals work differently: their event
 * goes out while the data still exists, and ScoreChanged follows once it is gone.
 */
#include "kv/scoremodel.h"

#include "kv/bar.h"
#include "kv/core.h"
#include "kv/instrumentcatalogue.h"
#include "kv/mastertrack.h"
#include "kv/score.h"
#include "kv/track.h"

#include <algorithm>
#include <cmath>

namespace kv {

ScoreModel::ScoreModel(Score* score)
    : m_score(score), m_masterTrack(std::make_unique<MasterTrack>(this))
{
}

ScoreModel::~ScoreModel()
{
    // Tracks reach the master track while they go.
    m_tracks.clear();
}

Track* ScoreModel::track(int index) const
{
    return index >= 0 && index < trackCount() ? m_tracks[index].get() : nullptr;
}

int ScoreModel::barCount() const
{
    return m_masterTrack->masterBarCount();
}

std::string ScoreModel::property(int id) const
{
    return id >= 0 && id < PropertyCount ? m_properties[id] : std::string();
}

bool ScoreModel::setProperty(int id, const std::string& value)
{
    if (id < 0 || id >= PropertyCount)
        return false;
    // An unchanged value counts as success but sends no event.
    if (m_properties[id] == value)
        return true;
    m_properties[id] = value;
    if (m_score)
        m_score->notifyChange(evt::PropertyChanged{id, &m_properties[id]});
    return true;
}

// Replaces the whole set with a single event: missing values become empty and surplus ones are
// ignored.
void ScoreModel::setProperties(const QList<QString>& values)
{
    for (int i = 0; i < PropertyCount; ++i)
        m_properties[i] = i < values.size() ? values[i].toStdString() : std::string();
    if (m_score) {
        // The event points at this local list, so a listener must copy what it wants to keep
        // beyond the call.
        const QList<QString> all = properties();
        m_score->notifyChange(evt::PropertiesChanged{&all});
    }
}

QList<QString> ScoreModel::properties() const
{
    QList<QString> list;
    for (const std::string& p : m_properties)
        list.append(QString::fromStdString(p));
    return list;
}

std::string ScoreModel::headerAndFooter(int kind) const
{
    return kind >= 0 && kind < 4 ? m_headerFooter[kind] : std::string();
}

bool ScoreModel::setHeaderAndFooter(int kind, const std::string& text)
{
    if (kind < 0 || kind >= 4)
        return false;
    m_headerFooter[kind] = text;
    if (m_score)
        m_score->notifyChange(evt::HeaderAndFooterChanged{kind});
    return true;
}

bool ScoreModel::setPageSetup(const PageSetup& s)
{
    if (!std::isfinite(s.paperWidth) || !std::isfinite(s.paperHeight) || s.paperWidth <= 0 ||
        s.paperHeight <= 0 || (s.orientation != 0 && s.orientation != 1))
        return false;
    // Orientation 1 lays the longer side across, whichever way the sides were given: 210 by 297 is
    // checked as 297 wide and 210 high. Opposite margins together must stay below the side they
    // share.
    const double shortSide = std::min(s.paperWidth, s.paperHeight);
    const double longSide = std::max(s.paperWidth, s.paperHeight);
    const double width = s.orientation == 1 ? longSide : s.paperWidth;
    const double height = s.orientation == 1 ? shortSide : s.paperHeight;
    if (double(s.marginLeft) + s.marginRight >= width ||
        double(s.marginTop) + s.marginBottom >= height)
        return false;
    m_pageSetup = s;
    if (m_score)
        m_score->notifyChange(evt::PageSetupChanged{});
    return true;
}

void ScoreModel::setConcertTone(bool on)
{
    if (m_concertTone == on)
        return;
    m_concertTone = on;
    if (m_score)
        m_score->notifyChange(evt::ConcertToneChanged{});
}

void ScoreModel::setIgnoreCapo(bool on)
{
    if (m_ignoreCapo == on)
        return;
    m_ignoreCapo = on;
    if (m_score)
        m_score->notifyChange(evt::ScoreOptionsChanged{});
}

// An empty list is valid too, as all_of is true when there is nothing to test.
bool ScoreModel::isValidSystemsLayout(const QList<int>& counts)
{
    return counts.size() <= MaxBars &&
           std::all_of(counts.begin(), counts.end(), [](int c) { return c >= 1 && c <= MaxBars; });
}

bool ScoreModel::setFullScoreSystemsLayout(const QList<int>& counts)
{
    if (!isValidSystemsLayout(counts))
        return false;
    m_fullScoreSystemsLayout = counts;
    if (m_score)
        m_score->notifyChange(evt::FullScoreSystemsLayoutChanged{});
    return true;
}

// Sends the same event as an explicit layout, so listeners handle both in one place.
bool ScoreModel::setFullScoreDefaultBarCountBySystem(int count)
{
    if (count < 1 || count > MaxBars)
        return false;
    m_defaultBarCountBySystem = count;
    if (m_score)
        m_score->notifyChange(evt::FullScoreSystemsLayoutChanged{});
    return true;
}

Track* ScoreModel::addTrack(const std::string& instrumentId, const std::string& name, int index)
{
    const Instrument* proto = Core::instance().instruments().instrument(instrumentId);
    if (!proto || trackCount() >= MaxTracks)
        return nullptr;
    // An index out of range means append: -1 with 3 tracks gives 3.
    if (index < 0 || index > trackCount())
        index = trackCount();
    auto track = std::make_unique<Track>(this, proto->clone());
    Track* t = track.get();
    t->setIndex(index);
    // The track gets its bars before it joins the list, so it never stands there with fewer than
    // the others.
    t->insertBars(0, barCount());
    m_tracks.insert(m_tracks.begin() + index, std::move(track));
    renumberTracks();
    {
        // The name is set without an announcement: AddTrack tells about the whole track.
        const bool blocked = m_score && m_score->notificationsBlocked();
        // The earlier state is put back below, so a caller that had already blocked notifications
        // stays blocked.
        if (m_score)
            m_score->setNotificationsBlocked(true);
        t->setName(name.empty() ? proto->name() : name);
        if (m_score)
            m_score->setNotificationsBlocked(blocked);
    }
    if (m_score)
        m_score->notifyChange(evt::AddTrack{index});
    return t;
}

bool ScoreModel::removeTrack(int index)
{
    if (!track(index))
        return false;
    // Sent before the erase, so listeners can still reach the track by this index.
    if (m_score)
        m_score->notify(evt::RemoveTrack{index});
    m_tracks.erase(m_tracks.begin() + index);
    renumberTracks();
    if (m_score)
        m_score->notify(evt::ScoreChanged{});
    m_masterTrack->invalidateOffsets();
    return true;
}

bool ScoreModel::swapTracks(int a, int b)
{
    if (!track(a) || !track(b))
        return false;
    // Swapping a track with itself succeeds without an event.
    if (a == b)
        return true;
    std::swap(m_tracks[a], m_tracks[b]);
    renumberTracks();
    if (m_score)
        m_score->notifyChange(evt::SwapTrack{a, b});
    return true;
}

bool ScoreModel::insertBars(int index, int count)
{
    if (index < 0 || index > barCount() || count < 1 || barCount() + count > MaxBars)
        return false;
    // Master bars go in first here and come out last in removeBars(), so the tracks' bars have
    // their master bars while they are added or removed.
    m_masterTrack->insertMasterBars(index, count);
    for (auto& t : m_tracks)
        t->insertBars(index, count);
    if (m_score) {
        // The reported range includes both ends: 3 bars inserted at 4 are announced as 4 to 6.
        if (count == 1)
            m_score->notifyChange(evt::AddBar{index});
        else
            m_score->notifyChange(evt::AddBars{index, index + count - 1});
    }
    return true;
}

bool ScoreModel::removeBars(int first, int count)
{
    if (first < 0 || count < 1 || first + count > barCount())
        return false;
    if (m_score) {
        if (count == 1)
            m_score->notify(evt::RemoveBar{first});
        else
            m_score->notify(evt::RemoveBars{first, first + count - 1});
    }
    for (auto& t : m_tracks)
        t->removeBars(first, count);
    m_masterTrack->removeMasterBars(first, count);
    if (m_score)
        m_score->notify(evt::ScoreChanged{});
    return true;
}

// Tracks and bars go through the normal removals with their events. The settings are then reset
// without events of their own, and ScoreCleared at the end covers them.
void ScoreModel::clear()
{
    // Taking the last track first means that no remaining track changes its index.
    while (trackCount() > 0)
        removeTrack(trackCount() - 1);
    if (barCount() > 0)
        removeBars(0, barCount());
    m_properties = {};
    m_headerFooter = {};
    m_pageSetup = PageSetup();
    m_concertTone = false;
    m_ignoreCapo = false;
    m_useTuningOffset = false;
    m_fullScoreSystemsLayout.clear();
    m_defaultBarCountBySystem = 4;
    m_masterTrack->setAnacrusis(false);
    m_masterTrack->automations().clear();
    if (m_score)
        m_score->notifyChange(evt::ScoreCleared{});
}

void ScoreModel::renumberTracks()
{
    for (int i = 0; i < trackCount(); ++i)
        m_tracks[i]->setIndex(i);
}

} // namespace kv
