#pragma once

#include "renderer/bands/kvbandrenderer.h"

// A glyph or a text followed by a line over the consecutive beats that carry it: palm mute,
// let ring, ottavas, barre.
class KVTextAndLineBandRenderer : public KVBandRenderer
{
public:
    enum Mode
    {
        GlyphMode,
        TextMode,
    };

    // tickUp: the end tick points up (a line below the staff, as under an 8vb). endsAlone: a run
    // of one beat still gets a short line and its end tick, so that an ottava over one note
    // shows where it ends; without it such a run is the mark alone (a palm mute of one beat).
    KVTextAndLineBandRenderer(SystemContext* system, Mode mode, int glyphOrRole, bool dashed,
                              bool centredTick, bool tickUp = false, bool endsAlone = false);

    int laneExtent() override;
    int laneHeight() override;
    void beginBand(KVPainter* painter) override;
    void endBand(KVPainter* painter) override;
    void nextElement(KVPainter*) override { ++m_run.count; }
    void renderBeatElement(BandElement element) override;

    Mode mode() const { return m_mode; }
    // The glyph id in glyph mode, the text font role in text mode.
    int glyphOrRole() const { return m_glyphOrRole; }
    bool dashed() const { return m_dashed; }
    bool centredTick() const { return m_centredTick; }
    bool tickUp() const { return m_tickUp; }
    bool endsAlone() const { return m_endsAlone; }

private:
    Mode m_mode;
    int m_glyphOrRole;
    bool m_dashed;
    bool m_centredTick;
    bool m_tickUp;
    bool m_endsAlone;
    BandRun m_run;
    // Data word of the open run in text mode.
    int m_currentData = -1;

    void drawRun(KVPainter* painter);
};
