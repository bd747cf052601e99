#pragma once

#include "kv/importer.h"

#include <QByteArray>

namespace kv {

class Score;

// The native container: "BCF", a version byte and a ZIP archive whose entry "/score.kvif" holds
// the score as versioned XML (see ScoreSerializer).
class NativeImporter : public Importer
{
public:
    static constexpr const char* ScoreEntry = "/score.kvif";
    // A score entry that announces more unpacked bytes is refused before it is unpacked.
    static constexpr qint64 MaxScoreEntrySize = qint64(64) << 20;

    std::uint32_t formatCode() const override { return formatCodeOf("kvx"); }
    std::string description() const override { return "Native score files"; }
    std::vector<std::string> visibleExtensions() const override { return {"kvx"}; }
    bool canRead(filesystem::FileHandle& handle) override;
    void load(filesystem::FileHandle& handle, Score& score) override;
};

} // namespace kv
