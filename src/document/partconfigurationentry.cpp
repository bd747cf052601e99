/*
 * Turns a part configuration into big-endian bytes and back: a view count, then per view a
 * multi-rest byte, a group count and one byte per group, and last the shown view. read limits the
 * stored counts to what the remaining bytes can hold, and an entry that ends early yields the
 * views completed so far. read and write must keep the same field order.
 */
#include "document/partconfigurationentry.h"

#include "filesystem/filehandle.h"

#include <QByteArray>

#include <algorithm>

namespace {

constexpr qint64 MinViewRecordSize = 1 + 4; // multi-rest byte, group count

} // namespace

// Gives the list in the form LayoutConfigurationEntry::read takes, whose entry stores no group
// counts.
std::vector<int> PartConfiguration::groupCounts() const
{
    std::vector<int> counts;
    counts.reserve(views.size());
    for (const ScoreViewPartRecord& view : views)
        counts.push_back(int(view.groupTypes.size()));
    return counts;
}

PartConfiguration PartConfigurationEntry::read(filesystem::FileHandle& handle)
{
    handle.setBigEndian();
    PartConfiguration result;
    const quint32 viewCount = handle.readUInt();
    if (handle.isEndOfData())
        return result;
    // With 23 bytes left, a claimed count of 1000 becomes 4, as a record takes at least 5 bytes.
    const qint64 views =
        std::min<qint64>(viewCount, (handle.size() - handle.pos()) / MinViewRecordSize);
    for (qint64 i = 0; i < views; ++i) {
        ScoreViewPartRecord view;
        view.multiRest = handle.readByte() != 0;
        const quint32 groupCount = handle.readUInt();
        if (handle.isEndOfData())
            return result;
        const qint64 groups = std::min<qint64>(groupCount, handle.size() - handle.pos());
        const QByteArray types = handle.readBytes(groups);
        // A view whose group bytes are cut short is dropped whole.
        if (groups < groupCount)
            return result;
        view.groupTypes.reserve(types.size());
        for (char byte : types) {
            const quint8 bits = quint8(byte);
            // An unknown bit makes the group absent but keeps its place, so later groups keep
            // their index.
            view.groupTypes.push_back((bits & ~ScoreViewPartRecord::AllTypes) == 0
                                          ? std::optional<quint8>(bits)
                                          : std::nullopt);
        }
        result.views.push_back(std::move(view));
    }
    const qint32 shown = handle.readInt();
    if (!handle.isEndOfData() && shown >= -1)
        result.shownView = shown;
    return result;
}

bool PartConfigurationEntry::write(filesystem::FileHandle& handle,
                                   const PartConfiguration& configuration)
{
    handle.setBigEndian();
    bool ok = handle.writeUInt(quint32(configuration.views.size()));
    for (const ScoreViewPartRecord& view : configuration.views) {
        ok = ok && handle.writeByte(view.multiRest ? 1 : 0);
        ok = ok && handle.writeUInt(quint32(view.groupTypes.size()));
        QByteArray types;
        types.reserve(qsizetype(view.groupTypes.size()));
        for (const std::optional<quint8>& bits : view.groupTypes)
            types.append(char(bits.value_or(0) & ScoreViewPartRecord::AllTypes));
        ok = ok && handle.write(types) == types.size();
    }
    return ok && handle.writeInt(configuration.shownView.value_or(-1));
}
