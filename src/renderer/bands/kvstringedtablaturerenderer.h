#pragma once

#include "renderer/staves/kvstaffrenderer.h"

// The tablature and slash staff of a stringed track (staff kind 4, scale 1.5): one line per
// string, the top line the highest string. GUI thread only.
class KVStringedTablatureRenderer : public KVStaffRenderer
{
public:
    // Applies the stylesheet of the system's renderer.
    explicit KVStringedTablatureRenderer(KVScoreSystem* system);
    ~KVStringedTablatureRenderer() override;

    int staffKind() const override;
    bool drawsBends() const override;
    void staffExtent(const kv::Bar* bar, int* top, int* bottom) override;
    void linesExtent(const kv::Bar* bar, int* top, int* bottom) override;
    // The string count of the bar's track; 6 without one.
    int lineCount(const kv::Bar* bar) const override;
    int clefGlyph(const kv::Bar* bar) const override;
    int clefLine(const kv::Bar* bar) const override;
    void clefWidth(const kv::Bar* bar, int* left, int* right) override;
    void timeSignatureWidth(const kv::Bar* bar, int* left, int* right) override;
    // String count - 1 - the note's string.
    int lineOfNote(const kv::Note* note) override;
    // Half the width of "99" in the fret font on either side.
    void headExtent(int noteValue, int unused1, int unused2, int* left, int* right) override;
    int lineAtY(int y) override;
    int yOfLine(int line) override;
};
