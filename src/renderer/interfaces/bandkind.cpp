/*
 * Maps band kind numbers to debug names and answers which kinds are drawn and which need a row to
 * themselves. Names of numbered families are computed from the position in their range; the rest
 * come from a table. The functions take a plain int, and values outside the known kinds get the
 * fallback name or false.
 */
#include "renderer/interfaces/bandkind.h"

#include <array>

namespace {

QString numbered(const char* prefix, int number)
{
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(number);
}

} // namespace

QString bandKindName(int kind)
{
    // Built once, on the first call. Entries not set here stay null: 1 to 18, 50 to 54 and 64 to
    // 73, which the ranges below answer before the table is read.
    static const std::array<const char*, 77> names = [] {
        std::array<const char*, 77> n{};
        n[0] = "SLIDE";
        n[19] = "PICKSTROKE";
        n[20] = "PALM_MUTE";
        n[21] = "LET_RING";
        n[22] = "AUTO_LET_RING";
        n[23] = "FADE_IN";
        n[24] = "VIBRATO";
        n[25] = "WIDE_VIBRATO";
        n[26] = "RIGHT_HAND_VIBRATO";
        n[27] = "RIGHT_HAND_WIDE_VIBRATO";
        n[28] = "OTTAVIA_8VA";
        n[29] = "OTTAVIA_8VB";
        n[30] = "OTTAVIA_15MA";
        n[31] = "OTTAVIA_15MB";
        n[32] = "TRILL";
        n[33] = "TSP";
        n[34] = "RASGUEADO";
        n[35] = "ARTIFICIAL_HARMONIC";
        n[36] = "BARRE";
        n[37] = "CAPO";
        n[38] = "WAHWAH";
        n[39] = "ORNAMENT";
        n[40] = "WHOLE_WHAMMY_BAR";
        n[41] = "GRAPHIC_CHORD";
        n[42] = "CHORD";
        n[43] = "ALTERNATE_ENDINGS";
        n[44] = "DIRECTION";
        n[45] = "VARIATION";
        n[46] = "PICKUP";
        n[47] = "FERMATA";
        n[48] = "FREETIME";
        n[49] = "MARKER";
        n[55] = "TEMPO_AUTOMATION";
        n[56] = "VOLUME_AUTOMATION";
        n[57] = "AUTOMATION_FX";
        n[58] = "AUTOMATION_PICKUPSEL";
        n[59] = "AUTOMATION_PICKUPVOL";
        n[60] = "AUTOMATION_TONE";
        n[61] = "AUTOMATION_PLAYINGSTYLE";
        n[62] = "TIMER";
        n[63] = "FREE_TEXT";
        n[74] = "DYNAMICS";
        n[75] = "CRESCENDO";
        n[76] = "TRIPLET_FEEL";
        return n;
    }();
    // This range starts at 1, so the kind is itself the finger number.
    if (kind >= FingeringRight1Band && kind <= 10)
        return numbered("FINGERING_RIGHT_", kind);
    if (kind >= HopoString0Band && kind <= 18)
        return numbered("HOPO_STRING_", kind - HopoString0Band);
    if (kind >= LyricsLine4Band && kind <= LyricsLine0Band)
        return numbered("LYRICS_LINE_", LyricsLine0Band - kind);
    // Numbered from 1: kind 64 gives 1 and 73 gives 10.
    if (kind >= FingeringLeft1Band && kind <= 73)
        return numbered("FINGERING_LEFT_", kind - FingeringLeft1Band + 1);
    // The bound keeps 77, which is past the table's end, on the fallback.
    if (kind >= 0 && kind < int(names.size()) && names[size_t(kind)])
        return QLatin1String(names[size_t(kind)]);
    return QStringLiteral("<UNKNOW BAND TYPE>");
}

bool isDrawnBandKind(int kind)
{
    // Kind 77 counts as drawn although it has no debug name.
    return kind >= 0 && kind < BandKindCount &&
           !(kind >= AutomationFxBand && kind <= AutomationPlayingStyleBand);
}

bool bandKindTakesOwnRow(int kind)
{
    return (kind >= LyricsLine4Band && kind <= LyricsLine0Band) || kind == FreeTextBand;
}
