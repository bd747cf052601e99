/*
 * Defines the built-in models as static factories, each pairing an id with a lambda that builds a
 * configured effect. The helpers below supply parameter tables and settings, the MODEL macro turns
 * each line into a factory object, and catalogue lists their addresses for EffectFactory to
 * register or search. Models sharing a helper differ just in id and in the numbers passed. A new
 * model needs a class that declares a static _interface member, a MODEL line and an entry in
 * catalogue.
 */
#include "effects/effectmodels.h"

#include "effects/channelstripeffect.h"
#include "effects/compressoreffect.h"
#include "effects/driveeffect.h"
#include "effects/effectfactory.h"
#include "effects/equalizereffect.h"
#include "effects/limitereffect.h"
#include "effects/passthrougheffect.h"
#include "effects/reverbeffect.h"
#include "effects/volumeandpaneffect.h"

using devirozo::ParameterInfo;
using devirozo::ParameterUnit;

namespace {

// The id becomes the effect's id, and maxGainDb is the pre-gain reached at full drive. At the
// default drive of 0.5 half of it applies in decibels: 40 dB gives 20 dB, a factor of 10.
std::unique_ptr<DevirozoEffect> pedalDrive(const char* id, float maxGainDb)
{
    // Roles holds positions in the table next to it: 0 is Drive, 1 Tone, 2 Level. Reordering or
    // inserting parameters without adjusting Roles would make the wrong control drive the clipper.
    return std::make_unique<devirozo::DriveEffect>(
        id,
        std::vector<ParameterInfo>{{"Drive", 0.5f, ParameterUnit::Percent},
                                   {"Tone", 0.5f, ParameterUnit::Percent},
                                   {"Level", 0.5f, ParameterUnit::Gain}},
        devirozo::DriveEffect::Roles{0, 1, 2, maxGainDb});
}

// Same clipper as the pedals behind an amplifier's control set. Gain starts at 0.4, so a model
// with 50 dB begins at 20 dB of pre-gain.
std::unique_ptr<DevirozoEffect> amplifier(const char* id, float maxGainDb)
{
    // Roles points at Gain (0), Treble (3) and Master (5). Treble therefore sets the low-pass
    // cut-off, about 3.8 kHz at 0.5, and Master at 0.5 gives a level gain of 1 before the fixed
    // 0.8 factor.
    return std::make_unique<devirozo::DriveEffect>(
        id,
        std::vector<ParameterInfo>{{"Gain", 0.4f, ParameterUnit::Percent},
                                   {"Bass", 0.5f, ParameterUnit::Percent},
                                   {"Middle", 0.5f, ParameterUnit::Percent},
                                   {"Treble", 0.5f, ParameterUnit::Percent},
                                   {"Presence", 0.5f, ParameterUnit::Percent},
                                   {"Master", 0.5f, ParameterUnit::Gain}},
        devirozo::DriveEffect::Roles{0, 3, 5, maxGainDb});
}

// The table is taken by value and moved on, so callers can pass a helper's result or a braced list
// directly.
std::unique_ptr<DevirozoEffect> passThrough(const char* id, std::vector<ParameterInfo> table)
{
    return std::make_unique<devirozo::PassThroughEffect>(id, std::move(table));
}

// Shared by the chorus, flanger, phaser and vibrato models; a change here alters the defaults and
// ranges of them all.
std::vector<ParameterInfo> modulation()
{
    // Rate uses the exponential Hertz scale: 0.3 over 0.1 to 10 Hz is 0.1 * 100^0.3, about 0.4 Hz.
    return {{"Rate", 0.3f, ParameterUnit::Hertz, 0.1f, 10.0f},
            {"Depth", 0.5f, ParameterUnit::Percent},
            {"Feedback", 0.0f, ParameterUnit::Percent},
            {"Mix", 0.5f, ParameterUnit::Percent}};
}

std::vector<ParameterInfo> tremolo()
{
    // The default 0.4 maps to 0.5 * 30^0.4, about 1.95 Hz.
    return {{"Rate", 0.4f, ParameterUnit::Hertz, 0.5f, 15.0f},
            {"Depth", 0.5f, ParameterUnit::Percent}};
}

std::vector<ParameterInfo> wah()
{
    // Range is also exponential, so its default 0.5 is the geometric middle of 300 and 3000 Hz,
    // about 949 Hz, and not 1650 Hz.
    return {{"Position", 0.5f, ParameterUnit::Percent},
            {"Range", 0.5f, ParameterUnit::Hertz, 300.0f, 3000.0f},
            {"Q", 0.5f, ParameterUnit::Percent},
            {"Level", 0.5f, ParameterUnit::Gain}};
}

std::vector<ParameterInfo> delay()
{
    // Seconds scale linearly, unlike Hertz: 0.01 + 0.2 * 1.99 gives a default of 0.408 s.
    return {{"Time", 0.2f, ParameterUnit::Seconds, 0.01f, 2.0f},
            {"Feedback", 0.3f, ParameterUnit::Percent},
            {"Mix", 0.3f, ParameterUnit::Percent}};
}

// The single parameter starts at 0.5, which the volume law maps to a gain of 1, that is 0 dB.
std::unique_ptr<DevirozoEffect> volume(const char* id)
{
    return std::make_unique<devirozo::VolumeAndPanEffect>(
        id, std::vector<ParameterInfo>{{"Volume", 0.5f, ParameterUnit::Gain}});
}

// Each frequency in Hz becomes one band parameter, in the order given, and EqualizerEffect appends
// its Level after them. Changing the number of bands therefore shifts the index of Level.
std::unique_ptr<DevirozoEffect> equalizer(const char* id, std::vector<float> bands)
{
    return std::make_unique<devirozo::EqualizerEffect>(id, std::move(bands));
}

// The arguments are only the starting values of Mix and Room Size; both remain adjustable
// parameters. Size 0.9 gives a comb feedback of 0.952, size 0.3 one of 0.784, so the tail is much
// longer at the former.
std::unique_ptr<DevirozoEffect> reverb(const char* id, float mix, float size)
{
    return std::make_unique<devirozo::ReverbEffect>(id, mix, size);
}

} // namespace

// Defines the static member name::_interface. The class name is also turned into the id string, so
// renaming a class changes the id that lookups must use. The lambda captures nothing and evaluates
// the expression on each call, so every create yields a separate effect. Commas in the expression
// must sit inside parentheses, as braces and angle brackets don't stop the preprocessor from
// splitting arguments. The closing semicolon is part of the macro.
#define MODEL(name, expression)                                                                    \
    FactoryInterface name::_interface(#name, []() -> std::unique_ptr<DevirozoEffect> {             \
        [[maybe_unused]] const char* id = #name;                                                   \
        return expression;                                                                         \
    });

// The drive models range from 20 dB to 54 dB of pre-gain, the latter a factor of about 500.
// Entries with equal numbers, such as the three 30 dB overdrives, process audio identically and
// differ in id alone. Models built by passThrough hold their parameters but leave the audio as it
// is. The numbering has gaps at A13 and M10, so a position in the catalogue can't be worked out
// from an id.
MODEL(E01_OverdriveBlues, pedalDrive(id, 24.0f))
MODEL(E02_OverdrivePreamp, pedalDrive(id, 20.0f))
MODEL(E03_OverdriveScreamer, pedalDrive(id, 30.0f))
MODEL(E04_OverdriveJordan, pedalDrive(id, 30.0f))
MODEL(E05_OverdriveBOverdrive, pedalDrive(id, 30.0f))
MODEL(E06_DistortionRat, pedalDrive(id, 40.0f))
MODEL(E07_DistortionGrunge, pedalDrive(id, 44.0f))
MODEL(E08_DistortionDistoPlus, pedalDrive(id, 40.0f))
MODEL(E09_DistortionClassic, pedalDrive(id, 40.0f))
MODEL(E10_DistortionMetal, pedalDrive(id, 48.0f))
MODEL(E11_FuzzMachine, pedalDrive(id, 50.0f))
MODEL(E12_FuzzFast, pedalDrive(id, 50.0f))
MODEL(E13_FuzzPi, pedalDrive(id, 54.0f))
MODEL(E14_FuzzBender, pedalDrive(id, 54.0f))
MODEL(E15_ChorusEnsemble, passThrough(id, modulation()))
MODEL(E16_ChorusString, passThrough(id, modulation()))
MODEL(E17_ChorusBChorus, passThrough(id, modulation()))
MODEL(E18_FlangerMistress, passThrough(id, modulation()))
MODEL(E19_FlangerJet, passThrough(id, modulation()))
MODEL(E20_Phaser90, passThrough(id, modulation()))
MODEL(E21_PhaserStone, passThrough(id, modulation()))
MODEL(E22_VibratoVibe, passThrough(id, modulation()))
MODEL(E23_TremoloOpto, passThrough(id, tremolo()))
MODEL(E24_TremoloBias, passThrough(id, tremolo()))
MODEL(E25_ReverbSpring, reverb(id, 0.3f, 0.4f))
MODEL(E26_CompressorOrange, std::make_unique<devirozo::CompressorEffect>(id))
MODEL(E27_CompressorSorr, std::make_unique<devirozo::CompressorEffect>(id))
MODEL(E28_PitchOctaver, passThrough(id, {{"Octave", 0.5f, ParameterUnit::Percent},
                                         {"Dry", 1.0f, ParameterUnit::Percent}}))
MODEL(E29_PitchWham, passThrough(id, {{"Position", 0.0f, ParameterUnit::Percent},
                                      {"Interval", 0.5f, ParameterUnit::Percent},
                                      {"Mix", 1.0f, ParameterUnit::Percent}}))
MODEL(E30_EqGEq, equalizer(id, {100, 200, 400, 800, 1600, 3200}))
MODEL(E31_EqBEq, equalizer(id, {50, 120, 400, 500, 800, 4500, 10000}))
MODEL(E32_EqAcoustic, equalizer(id, {100, 400, 2000, 6000}))
MODEL(E33_WahAutoWah, passThrough(id, wah()))
MODEL(E34_WahGWah, passThrough(id, wah()))
MODEL(E35_WahBWah, passThrough(id, wah()))
MODEL(E36_WahStudio, passThrough(id, wah()))
MODEL(E37_WahBaby, passThrough(id, wah()))
MODEL(E38_WahHorse, passThrough(id, wah()))
MODEL(E39_WahVintage, passThrough(id, wah()))
MODEL(E40_Volume, volume(id))
MODEL(A01_ComboTop30, amplifier(id, 30.0f))
MODEL(A02_ComboAmericanClean, amplifier(id, 18.0f))
MODEL(A03_ComboAmericanTweed, amplifier(id, 26.0f))
MODEL(A04_ComboBritishClean, amplifier(id, 20.0f))
MODEL(A05_StackBritishVintage, amplifier(id, 34.0f))
MODEL(A06_StackBritishStack, amplifier(id, 40.0f))
MODEL(A07_StackRecti, amplifier(id, 50.0f))
MODEL(A08_StackModern, amplifier(id, 48.0f))
MODEL(A09_StackDevirozo, amplifier(id, 46.0f))
MODEL(A10_StackClassic, amplifier(id, 38.0f))
MODEL(A11_StackAural, amplifier(id, 42.0f))
MODEL(A12_SpeakerRotary, passThrough(id, {{"Fast", 0.0f, ParameterUnit::Switch},
                                          {"Mix", 1.0f, ParameterUnit::Percent}}))
MODEL(A14_LightBritishLight, amplifier(id, 24.0f))
MODEL(A15_LightBassLight, amplifier(id, 20.0f))
MODEL(M01_StudioReverbHallConcertHall, reverb(id, 0.3f, 0.9f))
MODEL(M02_StudioReverbHallSmallTheater, reverb(id, 0.3f, 0.75f))
MODEL(M03_StudioReverbRoomStudioA, reverb(id, 0.25f, 0.5f))
MODEL(M04_StudioReverbRoomAmbience, reverb(id, 0.2f, 0.3f))
MODEL(M05_StudioReverbPlatePercussive, reverb(id, 0.3f, 0.6f))
MODEL(M06_DynamicAnalogDynamic, std::make_unique<devirozo::CompressorEffect>(id))
MODEL(M07_DynamicClassicDynamic, std::make_unique<devirozo::CompressorEffect>(id))
MODEL(M08_GraphicEQ10Band, equalizer(id, {31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000}))
MODEL(M09_GraphicEQ15Band, equalizer(id, {25, 40, 63, 100, 160, 250, 400, 630, 1000, 1600, 2500,
                                          4000, 6300, 10000, 16000}))
MODEL(M11_DelayTapeDelay, passThrough(id, delay()))
MODEL(M12_DelayDigitalDelay, passThrough(id, delay()))
MODEL(M13_ModulationDigitalChorus, passThrough(id, modulation()))
MODEL(M14_ModulationDigitalFlanger, passThrough(id, modulation()))
MODEL(M15_LimiterCompressorExpander, std::make_unique<devirozo::LimiterEffect>(id))
MODEL(M16_ChannelStrip, std::make_unique<devirozo::ChannelStripEffect>(id))
MODEL(I00_Volume, volume(id))
MODEL(I01_VolumeAndPan,
      std::make_unique<devirozo::VolumeAndPanEffect>(id, std::vector<ParameterInfo>{
                                                             {"Volume", 0.5f, ParameterUnit::Gain},
                                                             {"Pan", 0.5f, ParameterUnit::Pan}}))

#undef MODEL

const std::vector<FactoryInterface*>& devirozo::EffectFactory::catalogue()
{
    // Built on the first call, and from then on shared. The pointers refer to the static objects
    // above, so nobody may delete them. The order here is the order in which initializeAll
    // registers and createBuiltIn searches. A model left out of this list would still compile, yet
    // neither of those two would reach it.
    static const std::vector<FactoryInterface*> all = {
        &E01_OverdriveBlues::_interface,
        &E02_OverdrivePreamp::_interface,
        &E03_OverdriveScreamer::_interface,
        &E04_OverdriveJordan::_interface,
        &E05_OverdriveBOverdrive::_interface,
        &E06_DistortionRat::_interface,
        &E07_DistortionGrunge::_interface,
        &E08_DistortionDistoPlus::_interface,
        &E09_DistortionClassic::_interface,
        &E10_DistortionMetal::_interface,
        &E11_FuzzMachine::_interface,
        &E12_FuzzFast::_interface,
        &E13_FuzzPi::_interface,
        &E14_FuzzBender::_interface,
        &E15_ChorusEnsemble::_interface,
        &E16_ChorusString::_interface,
        &E17_ChorusBChorus::_interface,
        &E18_FlangerMistress::_interface,
        &E19_FlangerJet::_interface,
        &E20_Phaser90::_interface,
        &E21_PhaserStone::_interface,
        &E22_VibratoVibe::_interface,
        &E23_TremoloOpto::_interface,
        &E24_TremoloBias::_interface,
        &E25_ReverbSpring::_interface,
        &E26_CompressorOrange::_interface,
        &E27_CompressorSorr::_interface,
        &E28_PitchOctaver::_interface,
        &E29_PitchWham::_interface,
        &E30_EqGEq::_interface,
        &E31_EqBEq::_interface,
        &E32_EqAcoustic::_interface,
        &E33_WahAutoWah::_interface,
        &E34_WahGWah::_interface,
        &E35_WahBWah::_interface,
        &E36_WahStudio::_interface,
        &E37_WahBaby::_interface,
        &E38_WahHorse::_interface,
        &E39_WahVintage::_interface,
        &E40_Volume::_interface,
        &A01_ComboTop30::_interface,
        &A02_ComboAmericanClean::_interface,
        &A03_ComboAmericanTweed::_interface,
        &A04_ComboBritishClean::_interface,
        &A05_StackBritishVintage::_interface,
        &A06_StackBritishStack::_interface,
        &A07_StackRecti::_interface,
        &A08_StackModern::_interface,
        &A09_StackDevirozo::_interface,
        &A10_StackClassic::_interface,
        &A11_StackAural::_interface,
        &A12_SpeakerRotary::_interface,
        &A14_LightBritishLight::_interface,
        &A15_LightBassLight::_interface,
        &M01_StudioReverbHallConcertHall::_interface,
        &M02_StudioReverbHallSmallTheater::_interface,
        &M03_StudioReverbRoomStudioA::_interface,
        &M04_StudioReverbRoomAmbience::_interface,
        &M05_StudioReverbPlatePercussive::_interface,
        &M06_DynamicAnalogDynamic::_interface,
        &M07_DynamicClassicDynamic::_interface,
        &M08_GraphicEQ10Band::_interface,
        &M09_GraphicEQ15Band::_interface,
        &M11_DelayTapeDelay::_interface,
        &M12_DelayDigitalDelay::_interface,
        &M13_ModulationDigitalChorus::_interface,
        &M14_ModulationDigitalFlanger::_interface,
        &M15_LimiterCompressorExpander::_interface,
        &M16_ChannelStrip::_interface,
        &I00_Volume::_interface,
        &I01_VolumeAndPan::_interface,
    };
    // The reference stays valid after the call because the vector is static.
    return all;
}
