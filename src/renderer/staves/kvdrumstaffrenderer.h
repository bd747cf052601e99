#pragma once

#include "renderer/staves/kvstandardnotationrenderer.h"

// Standard notation of a drum or unpitched track (staff kind 1). A drum staff with fewer than
// five lines centres them on the middle line of a five-line staff.
class KVDrumStaffRenderer : public KVStandardNotationRenderer
{
public:
    explicit KVDrumStaffRenderer(SystemContext* system);
    ~KVDrumStaffRenderer() override;

    StaffKind staffKind() const override;
    VerticalExtent staffExtent(const kv::Bar* bar) override;
    // The notation line count of the current track's instrument; 5 without one.
    int lineCount(const kv::Bar* bar) const override;
    int lineOfNote(const kv::Note* note) override;
    // 2 x ls - ls x (c - 1) / 2 for c lines below five, else 0.
    int lineZeroOffset() override;
    int lineAtY(int y) override;

private:
    // Lines of the current track's instrument, 5 without one.
    int currentLineCount() const;
};
