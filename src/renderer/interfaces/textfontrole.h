#pragma once

// The text font roles of the renderer. Each role R is configured by the style keys
// Global/Font/<name of R>/name, /size, /italic and /bold.
enum TextFontRole : int
{
    Tiny = 0,
    Small,
    Normal,
    Big,
    BigBold,
    Huge,
    Tuning,
    Chord,
    SmallFret,
    Fret,
    BarIndex,
    Barre,
    Capo,
    Timer,
    Tempo,
    FreeText,
    Section,
    Lyric,
    HorizontalTrackName,
    VerticalTrackName,
    Title,
    Subtitle,
    Artist,
    Album,
    Words,
    Music,
    WordsAndMusic,
    Tabber,
    Copyright,
    PageNumber,
    OddHeader,
    OddCopyright,
    OddFooter,
    EvenHeader,
    EvenCopyright,
    EvenFooter,
    TextFontRoleCount
};
