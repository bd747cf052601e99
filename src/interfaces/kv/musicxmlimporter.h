#pragma once

#include "kv/importer.h"

#include <QByteArray>

namespace kv {

class Score;

// MusicXML 3.x/4.0: partwise and timewise ".xml" / ".musicxml" text and compressed ".mxl"
// archives. Files are read whole into memory, so their size is bounded.
class MusicXmlImporter : public Importer
{
public:
    static constexpr qint64 MaxFileSize = qint64(64) << 20;
    // Elements of the score text: far more than a score within the layout budget is written
    // with, and a tree of them (with their texts) within a few hundred megabytes.
    static constexpr long long MaxElements = 2500000;

    std::uint32_t formatCode() const override { return formatCodeOf("xml"); }
    std::string description() const override { return "MusicXML files"; }
    std::vector<std::string> visibleExtensions() const override;
    bool canRead(filesystem::FileHandle& handle) override;
    void load(filesystem::FileHandle& handle, Score& score) override;

    // Fills an empty score from MusicXML text or an ".mxl" archive in memory. Throws
    // CoreException with a readable message on anything that is not a usable score.
    static void loadBytes(const QByteArray& bytes, Score& score);
};

// The same reader under the compressed format's code, so that dialogs list ".mxl" files apart.
class CompressedMusicXmlImporter : public MusicXmlImporter
{
public:
    std::uint32_t formatCode() const override { return formatCodeOf("mxl"); }
    std::string description() const override { return "Compressed MusicXML files"; }
    std::vector<std::string> visibleExtensions() const override { return {"mxl"}; }
    bool canRead(filesystem::FileHandle& handle) override;
};

} // namespace kv
