#include "features/preferencesfeature.h"

PreferencesFeature::PreferencesFeature() : KillerFeature(DocumentActive | LibraryShown, true) {}

PreferencesFeature::~PreferencesFeature() = default;
