/*
 * Hands one feature type after another to the registry, writing a log line before each, so the
 * last such line names the feature being inserted if startup stops there. The sequence of calls is
 * the insertion order, and the caller's afterFirst hook runs between the first and the second.
 */
#include "features/standardfeatures.h"

#include "featurekit/featureregistry.h"
#include "features/aboutdialogfeature.h"
#include "features/antistripfeature.h"
#include "features/audioconfigurationfeature.h"
#include "features/concerttonefeature.h"
#include "features/displaymodefeature.h"
#include "features/editinformationfeature.h"
#include "features/featurelogfeature.h"
#include "features/fullscreenfeature.h"
#include "features/layoutfeature.h"
#include "features/openfilefeature.h"
#include "features/plenorafeature.h"
#include "features/preferencesfeature.h"
#include "features/printfeature.h"
#include "features/reducetracksviewfeature.h"
#include "features/scorepropertiesfeature.h"
#include "features/sectionfeature.h"
#include "features/statusbarfeature.h"
#include "features/tracknavigationfeature.h"
#include "features/trackpropertiesfeature.h"
#include "features/trackswidgetfeature.h"
#include "features/zoomfeature.h"
#include "online/launchupdaterfeature.h"
#include "playback/pianokeyboardfeature.h"
#include "playback/transportfeature.h"

void insertStandardFeatures(FeatureRegistry& registry,
                            const std::function<void(const QString&)>& log,
                            const std::function<void()>& afterFirst)
{
    // True through the first insertion only; it is cleared whether or not afterFirst was given.
    bool first = true;
    // T appears in no parameter and cannot be deduced, hence the add.operator()<T>() calls below.
    // The logged name comes from T's meta-object, so a class without Q_OBJECT would be logged
    // under its base class's name.
    auto add = [&]<typename T>() {
        // Calling an empty std::function throws, so each callback is tested before use.
        if (log)
            log(QStringLiteral("[INSERTING FEATURE %1]")
                    .arg(QLatin1String(T::staticMetaObject.className())));
        registry.insert<T>();
        if (first && afterFirst)
            afterFirst();
        first = false;
    };
    // Whatever stands on this line is the feature that afterFirst follows.
    add.operator()<AntiStripFeature>();
    add.operator()<LayoutFeature>();
    add.operator()<FullScreenFeature>();
    add.operator()<OpenFileFeature>();
    add.operator()<PrintFeature>();
    add.operator()<PreferencesFeature>();
    add.operator()<PlenoraFeature>();
    add.operator()<ScorePropertiesFeature>();
    add.operator()<TrackPropertiesFeature>();
    add.operator()<TracksWidgetFeature>();
    add.operator()<EditInformationFeature>();
    add.operator()<SectionFeature>();
    add.operator()<TrackNavigationFeature>();
    add.operator()<AudioConfigurationFeature>();
    add.operator()<PianoKeyboardFeature>();
    add.operator()<ConcertToneFeature>();
    add.operator()<DisplayModeFeature>();
    add.operator()<ZoomFeature>();
    add.operator()<ReduceTracksViewFeature>();
    add.operator()<StatusBarFeature>();
    add.operator()<AboutDialogFeature>();
    add.operator()<LaunchUpdaterFeature>();
    add.operator()<TransportFeature>();
    add.operator()<FeatureLogFeature>();
}
