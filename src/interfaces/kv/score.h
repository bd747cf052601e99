#pragma once

#include "kv/scoreevents.h"
#include "kv/scoremodelrange.h"
#include "utils/variant.h"

#include <QList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Qt's keyword macros "emit" and "slots" would swallow the event bus's emit() and slots(): the
// bus is read with them switched off, after every Qt header above.
#pragma push_macro("emit")
#pragma push_macro("slots")
#undef emit
#undef slots
#include "events/signalcontainer.h"

namespace filesystem {
class ContainerFileSystem;
class FileHandle;
} // namespace filesystem

namespace kv {

class CommandStack;
class Importer;
class MasterTrack;
class ScoreCursor;
class ScoreModel;
class ScoreViewCollection;
class Track;

// One score: owns its model, its cursor, its view collection, its undo history and the signal
// container on which every change is announced, synchronously, with the score as sender. GUI
// thread only.
//
// score.cpp holds structure and plain access; scorecommands.cpp the undoable setters (each one
// command on the command stack).
class Score
{
public:
    using SignalContainer = utils::SignalContainer<evt::EventCount>;

    Score();
    ~Score();
    Score(const Score&) = delete;
    Score& operator=(const Score&) = delete;

    SignalContainer& signalContainer() { return m_signals; }
    template <typename E>
    void notify(const E& event)
    {
        if (!m_notificationsBlocked)
            m_signals.emit(this, event);
    }
    // A model change: the event, then ScoreChanged.
    template <typename E>
    void notifyChange(const E& event)
    {
        notify(event);
        notify(evt::ScoreChanged{});
    }
    // While blocked nothing is announced (bulk building such as import).
    void setNotificationsBlocked(bool blocked) { m_notificationsBlocked = blocked; }
    bool notificationsBlocked() const { return m_notificationsBlocked; }

    // Fills the score from an open file through the importer that recognises it. Throws
    // CoreException when no importer reads the file or the importer fails.
    void load(filesystem::FileHandle& handle);
    // The same through `importer`, which the caller found for the file (Core::importerByHandle),
    // so that the file's format is recognised once.
    void load(filesystem::FileHandle& handle, Importer& importer);
    // Fills the score from the "/score.kvif" entry of a native container that is already open,
    // so that a caller who also reads its other entries unpacks it once. Throws CoreException.
    // Implemented by the scoreio library, like save().
    void load(filesystem::ContainerFileSystem& container);
    // Writes the score as a native container ("/score.kvif") into the handle, replacing its
    // content. Throws CoreException when it cannot be written. Implemented by the scoreio library
    // (platform/scoreio/nativeimporter.cpp), which users of save() link.
    void save(filesystem::FileHandle& handle) const;
    // What the last load could not keep (notes the model has no room for), one line per kind of
    // loss; empty when everything arrived. Cleared by each load.
    const std::vector<std::string>& loadWarnings() const { return m_loadWarnings; }
    void addLoadWarning(const std::string& text) { m_loadWarnings.push_back(text); }

    ScoreModel* modelPrivate() const { return m_model.get(); }
    ScoreCursor* cursor() const { return m_cursor.get(); }
    // Puts the cursor on the first beat of track 0, bar 0 (or leaves it empty without tracks),
    // without announcing the move.
    void initCursor();
    ScoreViewCollection& views() const { return *m_views; }
    CommandStack& commandStack() const { return *m_commandStack; }
    MasterTrack* masterTrack() const;
    int trackCount() const;
    Track* track(int index) const;
    bool hasTracks() const { return trackCount() > 0; }
    int barCount() const;

    Track* addTrack(const std::string& instrumentId, const std::string& name = {}, int index = -1);
    bool removeTrack(int index);
    bool swapTracks(int a, int b);
    // Undoable: inserts one bar (index == bar count appends).
    bool createBar(int index);
    bool insertBars(int index, int count);
    bool removeBars(int first, int count);
    void clear();

    std::string property(int id) const;
    bool setProperty(int id, const std::string& value);
    bool setHeaderAndFooter(int kind, const std::string& text);
    // Undoable.
    void setConcertTone(bool on);

    // Undoable track setters by index; false (and nothing recorded) for an unknown track or a
    // refused value.
    bool setTrackName(int track, const std::string& name);
    bool setTrackShortName(int track, const std::string& name);
    bool setTrackColor(int track, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    bool setTrackInstrument(int track, const std::string& instrumentId);
    bool setTrackPlaybackSolo(int track);
    bool setTrackPlaybackMute(int track);
    bool setTrackPlaybackDefault(int track);
    bool setStdNotation(int track, bool on);
    bool setTablature(int track, bool on);
    bool setSlash(int track, bool on);

    // Stored system layouts (bar counts per system). The AndResetAttributes forms also unset
    // the width attributes of bars firstBar..lastBar (master bars for the full score, the
    // track's bars on every staff for a track), in the same command.
    bool setFullScoreSystemsLayout(const QList<int>& counts);
    bool setFullScoreSystemsLayoutNotUndoable(const QList<int>& counts);
    bool setFullScoreSystemsLayoutAndResetAttributes(const QList<int>& counts, int firstBar,
                                                     int lastBar);
    bool setFullScoreSystemsLayoutAndResetAttributesNotUndoable(const QList<int>& counts,
                                                                int firstBar, int lastBar);
    bool setTrackSystemsLayout(Track* track, const QList<int>& counts);
    bool setTrackSystemsLayoutNotUndoable(Track* track, const QList<int>& counts);
    bool setTrackSystemsLayoutAndResetAttributes(Track* track, const QList<int>& counts,
                                                 int firstBar, int lastBar);
    bool setTrackSystemsLayoutAndResetAttributesNotUndoable(Track* track, const QList<int>& counts,
                                                            int firstBar, int lastBar);

    // Attributes over the bars of a range: master bars, or the bars of the range's track and
    // staff. The list forms give one value per bar. Nothing changes when the range or a value is
    // refused.
    bool setMasterBarAttributeNotUndoable(std::uint32_t id, const utils::Variant& value,
                                          const ScoreModelRange& range);
    bool setMasterBarAttributesNotUndoable(std::uint32_t id,
                                           const std::vector<utils::Variant>& values,
                                           const ScoreModelRange& range);
    bool unsetMasterBarAttributeNotUndoable(std::uint32_t id, const ScoreModelRange& range);
    bool setBarAttributeNotUndoable(std::uint32_t id, const utils::Variant& value,
                                    const ScoreModelRange& range);
    bool setBarAttributesNotUndoable(std::uint32_t id, const std::vector<utils::Variant>& values,
                                     const ScoreModelRange& range);
    bool unsetBarAttributeNotUndoable(std::uint32_t id, const ScoreModelRange& range);
    // Undoable forms: undo restores each bar's earlier value or its absence.
    bool setMasterBarAttribute(std::uint32_t id, const utils::Variant& value,
                               const ScoreModelRange& range);
    bool setMasterBarAttributes(std::uint32_t id, const std::vector<utils::Variant>& values,
                                const ScoreModelRange& range);
    bool unsetMasterBarAttribute(std::uint32_t id, const ScoreModelRange& range);
    bool setBarAttribute(std::uint32_t id, const utils::Variant& value,
                         const ScoreModelRange& range);
    bool setBarAttributes(std::uint32_t id, const std::vector<utils::Variant>& values,
                          const ScoreModelRange& range);
    bool unsetBarAttribute(std::uint32_t id, const ScoreModelRange& range);

private:
    // Empties the score and runs `read` with notifications blocked; announces ScoreLoaded after
    // it, or empties the score again and throws CoreException when it fails.
    void loadWith(const std::function<void()>& read);
    // Runs a change through the command stack: apply() makes the change, restore() undoes it.
    void pushCommand(const std::string& text, std::function<void()> apply,
                     std::function<void()> restore);
    bool setTrackValue(int track, const std::string& text, const std::function<bool(Track&)>& apply,
                       const std::function<void(Track&)>& restore);
    bool setAttributeValues(bool master, std::uint32_t id,
                            const std::vector<std::optional<utils::Variant>>& values,
                            const ScoreModelRange& range);

    bool validMasterRange(const ScoreModelRange& range) const;
    bool validBarRange(const ScoreModelRange& range) const;

    SignalContainer m_signals;
    std::unique_ptr<ScoreModel> m_model;
    std::unique_ptr<ScoreCursor> m_cursor;
    std::unique_ptr<ScoreViewCollection> m_views;
    std::unique_ptr<CommandStack> m_commandStack;
    bool m_notificationsBlocked = false;
    std::vector<std::string> m_loadWarnings;
};

} // namespace kv

#pragma pop_macro("slots")
#pragma pop_macro("emit")
