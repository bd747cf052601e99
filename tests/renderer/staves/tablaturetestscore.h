/*
 * Builds short scores from beat notation and draws their tablature staff onto a recording device,
 * so that tests can check what was painted call by call. guitar() makes the score and placements()
 * a style function, and both can be passed to the Tab constructor, which sets up the system before
 * the painters. Tests then draw through the tab pointer and read the result back from the device
 * as calls, texts or glyph ids. The tab pointer refers to a renderer of the current system, so
 * useSystem() replaces the two together.
 */
#pragma once

#include "kv/bar.h"
#include "kv/beat.h"
#include "kv/note.h"
#include "kv/score.h"
#include "kv/scoremodel.h"
#include "kv/scoreview.h"
#include "kv/track.h"
#include "kv/voice.h"
#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvpainter.h"
#include "renderer/interfaces/kvrendererstylesheet.h"
#include "renderer/kvrenderer.h"
#include "renderer/kvrendererimpl.h"
#include "renderer/recordingpaintdevice.h"
#include "renderer/shownsystem.h"
#include "renderer/staves/kvstringedtablaturerenderer.h"
#include "support/scorebuilder.h"

#include <QPainter>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tablaturetest {

using testsupport::ScoreBuilder;
using utils::rational;
using StyleFn = std::function<void(KVRendererStylesheet&)>;

// A score whose first track is shown with the view-type bits `types`, a live system over all
// its bars with the tablature (or slash) staff current, and a recording painter. Space size
// 10, so the tablature's line spacing is 15.
struct Tab : ShownSystem
{
    explicit Tab(std::unique_ptr<kv::Score> built, int types = 2, const StyleFn& style = {})
        : ShownSystem(std::move(built), {types}, [style](KVRendererStylesheet& stylesheet) {
              // Set before the caller's style runs, so a style may override the 10; s is read
              // later and follows whatever spacing results.
              stylesheet.setIntValue("Global/spaceSizePixel", 10);
              if (style)
                  style(stylesheet);
          })
    {
        // Bar indexes are inclusive, so a one-bar score gives useSystem(0, 0). This has to come
        // before the next line, which reads through the tab pointer set here.
        useSystem(0, score->modelPrivate()->track(0)->barCount() - 1);
        s = tab->lineSpacing();
        device.nameGlyphPixmaps(impl, 1.5f);
        qpainter = std::make_unique<QPainter>(&device);
        painter = std::make_unique<KVPainter>(qpainter.get(), 1.0f, 96, false, false);
    }
    ~Tab()
    {
        // KVPainter wraps the QPainter, and the QPainter paints on the device, so they go in that
        // order while the device still exists.
        painter.reset();
        qpainter.reset();
        system.reset();
    }

    // A live system over bars first..last with the tablature (or slash) staff current.
    void useSystem(int first, int last)
    {
        // Replacing the system destroys the former one, so renderer pointers a test took from it
        // must be fetched again.
        system = ShownSystem::system(first, last, true);
        tab = dynamic_cast<KVStringedTablatureRenderer*>(system->staffRenderers()[0]);
        const QVector<StaffViewEntry>& entries = system->staves();
        // The last staff whose type is not 1 wins: entries of types 1 and 2 give entry 1. If none
        // qualifies, entry keeps its earlier value.
        for (int e = 0; e < entries.size(); ++e) {
            if (entries[e].trackViewType != 1)
                entry = e;
        }
        system->setCurrentStaff(entry);
    }
    kv::Track* track() const { return score->modelPrivate()->track(0); }
    kv::Bar* bar(int index = 0) const { return track()->bar(index); }
    kv::Beat* beat(int index, int voice = 0, int barIndex = 0) const
    {
        return bar(barIndex)->voice(voice)->beat(index);
    }
    kv::Note* note(int beatIndex, int voice = 0, int barIndex = 0) const
    {
        return beat(beatIndex, voice, barIndex)->note(0);
    }
    // Re-reads the stylesheet after a change; the relayout level.
    int restyle(const StyleFn& change)
    {
        change(stylesheet);
        // Only this renderer is told of the change, and s keeps the spacing measured at
        // construction.
        return tab->applyStylesheet(&stylesheet);
    }
    // Draws one beat position in both passes, greyed first.
    void drawBeat(const rational& offset, int barIndex = 0, int x = 100, int y = 100)
    {
        tab->drawBeat(painter.get(), nullptr, 0, offset, bar(barIndex), x, y, true);
        tab->drawBeat(painter.get(), nullptr, 0, offset, bar(barIndex), x, y, false);
    }
    std::vector<RecordedCall> calls(RecordedCall::Kind kind) const { return device.calls(kind); }
    QStringList texts() const { return device.texts(); }
    std::vector<int> glyphs() const
    {
        // Ids stand in the order the pixmaps were drawn, repeats included.
        std::vector<int> found;
        for (const RecordedCall& call : calls(RecordedCall::Pixmap))
            found.push_back(call.glyph);
        return found;
    }

    std::unique_ptr<KVScoreSystem> system;
    KVStringedTablatureRenderer* tab = nullptr;
    int entry = 0;
    int s = 0;
    RecordingPaintDevice device{QSize(1200, 600)};
    std::unique_ptr<QPainter> qpainter;
    std::unique_ptr<KVPainter> painter;
};

inline std::unique_ptr<kv::Score> guitar(std::string_view voice0, std::string_view voice1 = {},
                                         const std::string& instrument = "e-gtr6")
{
    ScoreBuilder builder;
    builder.bars(1).track(instrument).at(0).beats(voice0);
    // An empty voice1 leaves the second voice unwritten.
    if (!voice1.empty())
        builder.at(0, 1).beats(voice1);
    return builder.build();
}

inline StyleFn placements(int v1, int v2 = 2, int v3 = 2, int v4 = 2, bool force = false)
{
    // Captures by value, because the returned function runs after these parameters are gone.
    return [=](KVRendererStylesheet& st) {
        st.setIntValue("TablatureNotation/tabRhythmPlacementVoice1", v1);
        st.setIntValue("TablatureNotation/tabRhythmPlacementVoice2", v2);
        st.setIntValue("TablatureNotation/tabRhythmPlacementVoice3", v3);
        st.setIntValue("TablatureNotation/tabRhythmPlacementVoice4", v4);
        st.setBoolValue("TablatureNotation/forceRhythmicBand", force);
    };
}

} // namespace tablaturetest
