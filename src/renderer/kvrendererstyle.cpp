/*
 * Applies stylesheet values to the renderer after the style changed. A table ties each style key
 * to a renderer member and to the level of layout work that its change needs. One pass reads every
 * key through the stylesheet getter for the member's type and keeps the lowest level among the
 * changed ones. The decoration texts and the systems themselves can lower that level further. The
 * caches are then emptied and applyInvalidation runs the work, so a change of several keys costs
 * one layout pass.
 */
#include "renderer/kvrendererimpl.h"

#include "renderer/ScoreSystemParts/kvscoresystem.h"
#include "renderer/interfaces/kvrendererstylesheet.h"

#include <algorithm>
#include <cmath>
#include <variant>

// Copies the style keys into their members and redoes as much layout as the lowest level among
// the keys that changed asks for (0 reload the music font, 1 measure every bar again, 2 rebuild
// the systems, 3 vertical layout, 4-5 pages, 6 positions only).
void KVRendererImpl::styleChanged()
{
    using Member =
        std::variant<QString KVRendererImpl::*, bool KVRendererImpl::*, int KVRendererImpl::*,
                     float KVRendererImpl::*, QColor KVRendererImpl::*>;
    // One row of the table. The alternative held by the variant picks both the getter and the
    // comparison, so a member of a new type needs its own alternative and its own branch in the
    // loop below.
    struct Key
    {
        const char* name;
        Member member;
        int level;
    };
    // The order of the rows does not matter, because the lowest level wins. If rhythmPower (1) and
    // shadowColorBegin (6) change together, the result is 1 and every bar is measured again.
    static const Key keys[] = {
        {"Global/SVGFont", &KVRendererImpl::m_svgFontPath, 0},
        {"Global/hideGlobalTempo", &KVRendererImpl::m_hideGlobalTempo, 4},
        {"Global/spaceSizePixel", &KVRendererImpl::m_spaceSize, 1},
        {"Global/stretchFactor", &KVRendererImpl::m_stretchFactor, 1},
        {"Global/rhythmPower", &KVRendererImpl::m_rhythmPower, 1},
        {"Global/showClefAtEachSystemStart", &KVRendererImpl::m_showClefAtEachSystemStart, 2},
        {"Global/backgroundColor", &KVRendererImpl::m_backgroundColor, 6},
        {"Global/shadowColorBegin", &KVRendererImpl::m_shadowColorBegin, 6},
        {"Global/shadowColorEnd", &KVRendererImpl::m_shadowColorEnd, 6},
        {"Global/mouseClickMaxTime", &KVRendererImpl::m_mouseClickMaxTime, 6},
        {"Global/textTransitionTime", &KVRendererImpl::m_textTransitionTime, 6},
        {"Global/widgetTransitionTime", &KVRendererImpl::m_widgetTransitionTime, 6},
        {"Global/widgetWaitTime", &KVRendererImpl::m_widgetWaitTime, 6},
        {"Global/alphaSuggested", &KVRendererImpl::m_alphaSuggested, 6},
        {"Global/ChordMarginMillimeter", &KVRendererImpl::m_chordMarginMM, 1},
        {"Global/ChordSizeMillimeter", &KVRendererImpl::m_chordSizeMM, 1},
        {"Global/ChordSpacingMillimeter", &KVRendererImpl::m_chordSpacingMM, 1},
        {"Global/DrawChords", &KVRendererImpl::m_drawChords, 1},
        {"Global/TuningMode", &KVRendererImpl::m_tuningMode, 2},
        {"Global/TuningSpaceInFrontOfStaff", &KVRendererImpl::m_tuningSpaceInFrontOfStaff, 2},
        {"Global/TuningColumnCount", &KVRendererImpl::m_tuningColumnCount, 1},
        {"Global/TuningSpacingMillimeter", &KVRendererImpl::m_tuningSpacingMM, 1},
        {"Global/TuningMarginMillimeter", &KVRendererImpl::m_tuningMarginMM, 1},
        {"Global/GrayedOpacity", &KVRendererImpl::m_grayedOpacity, 6},
        {"Global/firstSystemMarginMillimeter", &KVRendererImpl::m_firstSystemMarginMM, 1},
        {"Global/graceNoteScaleFactor", &KVRendererImpl::m_graceNoteScaleFactor, 1},
        {"Global/fontSizeAdjustment", &KVRendererImpl::m_fontSizeAdjustment, 1},
        {"Global/renderingStyleMode", &KVRendererImpl::m_renderingStyleMode, 1},
        {"Global/drawArpeggioArrow", &KVRendererImpl::m_drawArpeggioArrow, 6},
        {"Global/allowMultirests", &KVRendererImpl::m_allowMultirests, 2},
        {"Global/forceBarCountBySystem", &KVRendererImpl::m_forceBarCountBySystem, 2},
        {"Global/barCountBySystem", &KVRendererImpl::m_barCountBySystem, 2},
        {"Global/chordMode", &KVRendererImpl::m_chordMode, 6},
        {"Global/placementMargin", &KVRendererImpl::m_placementMargin, 2},
        {"Global/debugger", &KVRendererImpl::m_debugger, 6},
        {"System/codaSplit", &KVRendererImpl::m_codaSplit, 2},
        {"System/codaSplitWidth", &KVRendererImpl::m_codaSplitWidth, 2},
        {"Global/miniBrowserPosition", &KVRendererImpl::m_miniBrowserPosition, 6},
        {"Global/translateTunings", &KVRendererImpl::m_translateTunings, 1},
        {"Global/useSystemSignSeparator", &KVRendererImpl::m_useSystemSignSeparator, 4},
    };

    // The weakest level is the starting point, so even a call in which no key changed ends by
    // updating the positions and repainting.
    int level = 6;
    const KVRendererStylesheet& style = *m_stylesheet;
    for (const Key& key : keys) {
        const QString name = QString::fromLatin1(key.name);
        bool changed = false;
        if (auto m = std::get_if<QString KVRendererImpl::*>(&key.member)) {
            const QString value = style.stringValue(name);
            // The comparison comes before the assignment in each branch, since afterwards the old
            // value is gone.
            changed = value != this->**m;
            this->** m = value;
        } else if (auto b = std::get_if<bool KVRendererImpl::*>(&key.member)) {
            const bool value = style.boolValue(name);
            changed = value != this->**b;
            this->** b = value;
        } else if (auto i = std::get_if<int KVRendererImpl::*>(&key.member)) {
            const int value = style.intValue(name);
            if (*i == &KVRendererImpl::m_spaceSize) {
                // The staff space is compared with 1, not with its member: any other staff
                // space measures everything again.
                changed = value != 1;
                // The member never drops below 1. A style value of 0 is stored as 1 and still
                // counts as changed, because 0 differs from 1.
                m_spaceSize = std::max(value, 1);
            } else {
                changed = value != this->**i;
                this->** i = value;
            }
        } else if (auto f = std::get_if<float KVRendererImpl::*>(&key.member)) {
            const float value = style.floatValue(name);
            // A NaN counts as changed on each call, so a key that yields NaN asks for its level
            // every time.
            changed = std::isnan(value) || value != this->**f;
            this->** f = value;
        } else if (auto c = std::get_if<QColor KVRendererImpl::*>(&key.member)) {
            const QColor value = style.colorValue(name);
            changed = value != this->**c;
            this->** c = value;
        }
        if (changed)
            level = std::min(level, key.level);
    }
    // Header and footer texts change the page layout.
    const QString decoration = decorationSettings();
    // The settings are compared as one string, and a difference asks for page layout at the least
    // (level 4).
    if (decoration != m_decorationSettings) {
        m_decorationSettings = decoration;
        level = std::min(level, 4);
    }
    // The systems are asked after the members above hold their new values. Each returns the level
    // it needs, and the lowest still wins.
    for (KVScoreSystem* system : m_systems)
        level = std::min(level, system->applyStylesheet(m_stylesheet));
    // Emptied before the layout runs: levels 3 to 6 keep the existing systems, whose cached
    // content was made under the old style values.
    clearSystemCache();
    clearCaches();
    m_lastInvalidationLevel = level;
    applyInvalidation(level);
}
