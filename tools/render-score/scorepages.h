#pragma once

#include "renderer/interfaces/kvrenderertypes.h"

#include <QImage>
#include <QString>

#include <memory>

class KVRenderer;
class KVRendererStylesheet;
class QPaintDevice;
class QPrinter;
namespace kv {
class Score;
} // namespace kv

// The way render-score paints a score (read with readScoreFile of scorefile.h), shared with the
// tests that walk a corpus through it. GUI thread; a QApplication must exist.

// A renderer laid out over the score's full view, on the score's own paper and margins, the
// whole page visible at the zoom, every voice in full colour (the core's multi-voice edition
// flag is on while it lives and restored after). The score must outlive it; its standard views
// are created here and deleted with it.
class ScorePages
{
public:
    ScorePages(kv::Score& score, KVRendererStylesheet* stylesheet, DisplayMode mode, float zoom);
    ~ScorePages();

    ScorePages(const ScorePages&) = delete;
    ScorePages& operator=(const ScorePages&) = delete;

    int pageCount() const;
    // Page index (0-based) at the zoom, on white.
    QImage paintPage(int page);
    // The same page painted on any device at least pageSize(page) large (nothing drawn first).
    void paintPage(int page, QPaintDevice* device);
    QSize pageSize(int page) const;
    // Prints the printer's page range as the program prints; false when the printer fails.
    bool print(QPrinter* printer);
    KVRenderer& renderer() { return *m_renderer; }

private:
    void fitWidget(int page);

    kv::Score& m_score;
    bool m_multiVoiceBefore;
    std::unique_ptr<KVRenderer> m_renderer;
};
