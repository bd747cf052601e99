#pragma once

#include "renderer/bands/kvbandrenderer.h"
#include "renderer/interfaces/textfontrole.h"

#include <QPair>
#include <QString>

// Texts on beats or bars: letters, labels, chord names, lyrics, timers, free texts, capo and
// section texts. The data word of an element is a text word (see BandTextWord).
class KVTextBandRenderer : public KVBandRenderer
{
public:
    // kind is the band kind the renderer serves in its system: the sizes measure its texts.
    KVTextBandRenderer(SystemContext* system, int kind, TextFontRole role, bool centred,
                       bool bracketedPrefix = false, bool chordNames = false);

    int elementWidth() override { return laneExtent(); }
    int elementHeight() override { return laneHeight(); }
    // The widest and the tallest text of this kind's elements in the system, framed texts
    // 9 pixels larger.
    int laneExtent() override { return largestText(false); }
    int laneHeight() override { return largestText(true); }
    std::pair<int, int> elementSpan(int data) override;
    void renderBeatElement(BandElement element) override;
    void renderBarElement(KVPainter* painter, int x, int y, int width, int height, int bar,
                          int staff, int data) override;

    // A section text "[A]Intro" split into its bracketed prefix and the rest; an empty prefix
    // when the text has no such form.
    static QPair<QString, QString> splitPrefix(const QString& text);

    TextFontRole fontRole() const { return m_role; }
    bool centred() const { return m_centred; }
    bool bracketedPrefix() const { return m_bracketedPrefix; }
    bool chordNames() const { return m_chordNames; }

private:
    int largestText(bool height);

    int m_kind;
    TextFontRole m_role;
    bool m_centred;
    bool m_bracketedPrefix;
    bool m_chordNames;
};
