#pragma once

#include "renderer/staves/kvstaffrenderer.h"

// The staff renderer of standard notation; the system instantiates its three leaves (pitched,
// stringed and drum). It adds the StandardNotation style values and the extents and line
// mapping of a five-line staff. Staff positions include lineZeroOffset (0 except on drum
// staves with fewer than five lines). GUI thread only.
class KVStandardNotationRenderer : public KVStaffRenderer
{
public:
    // Runs the base constructor with scale 1.0, then applies the stylesheet of the system's
    // renderer.
    explicit KVStandardNotationRenderer(KVScoreSystem* system);
    ~KVStandardNotationRenderer() override;

    bool drawsBends() const override;
    void staffExtent(const kv::Bar* bar, int* top, int* bottom) override;
    void linesExtent(const kv::Bar* bar, int* top, int* bottom) override;
    void clefWidth(const kv::Bar* bar, int* left, int* right) override;
    void clefHeight(const kv::Bar* bar, int* top, int* bottom) override;
    void keySignatureWidth(const kv::Bar* bar, int* left, int* right) override;
    void keySignatureHeight(const kv::Bar* bar, int* top, int* bottom) override;
    void timeSignatureWidth(const kv::Bar* bar, int* left, int* right) override;
    void timeSignatureHeight(const kv::Bar* bar, int* top, int* bottom) override;
    int lineOfNote(const kv::Note* note) override;
    void headExtent(int noteValue, int unused1, int unused2, int* left, int* right) override;
    int applyStylesheet(const KVRendererStylesheet* stylesheet) override;
    int lineAtY(int y) override;
    int yOfLine(int line) override;

    // Glyph of a rest or a head of a note value (2 whole ... 10); missing for other values.
    static int headOrRestGlyph(int noteValue, bool rest);
    // Flags beyond the first of a note value: 6 gives 1 ... 10 gives 5, otherwise 0.
    static int extraFlagCount(int noteValue);

    // The StandardNotation style values, as the last applyStylesheet read them.
    struct Style
    {
        bool forceHorizontalBeamForDrums = false;
        bool forceHorizontalBeam = false;
        float beamLineWidth = 0.0f;
        float stemLineWidth = 0.0f;
        float stemLineSizeMinimum = 0.0f;
        float stemLineSizeMaximum = 0.0f;
        float stemLineSize = 0.0f;
        float stemMinYDeviation = 0.0f;
        float stemMaxYDeviation = 0.0f;
        float stemSecondariesSpace = 0.0f;
        float stemPartialSecondarySize = 0.0f;
        float flagsSpacing = 0.0f;
        float ledgerLineSize = 0.0f;
        float accidentalSpaceBefore = 0.0f;
        float accidentalSpaceAfter = 0.0f;
        float accidentalIntersSpacing = 0.0f;
        float tieMinHeight = 0.0f;
        float tieMaxHeight = 0.0f;
        float tieHeightExpansion = 0.0f;
        float tieWeight = 0.0f;
        float tieCurve = 0.0f;
        float tieOffsetX = 0.0f;
        float tieOffsetY = 0.0f;
        float augmentationDotRadius = 0.0f;
        bool alignNotes = false;
        bool drawBends = false;
        float bendHeight = 0.0f;
        int rightFingeringPositionSN = 0;
        int leftFingeringPositionSN = 0;
        bool translatedTuningImpactNotation = false;
        bool drawWholeRestOnEmptyBars = false;
        bool hideUselessRests = false;
        bool hideDynamics = false;
    };
    const Style& style() const { return m_style; }
    // The grey pen of this renderer, built like grayedPen().
    const QPen& greyPen() const { return m_greyPen; }

protected:
    Style m_style;
    QPen m_greyPen;
};
