#pragma once

#include "renderer/interfaces/kvrenderertypes.h"

#include <QImage>
#include <QString>

#include <functional>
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
    // Receives a strip of a page and the page row of its top; false stops the painting.
    using StripSink = std::function<bool(const QImage& strip, int top)>;
    // The same page painted on white in strips of stripRows full rows (the last one shorter),
    // top to bottom, so that a large page is never held whole: the strips stacked are the
    // image paintPage(page) returns. False when the sink stopped it.
    bool paintPageInStrips(int page, int stripRows, const StripSink& sink);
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
