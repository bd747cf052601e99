#include "features/aboutdialogfeature.h"

AboutDialogFeature::AboutDialogFeature() : KillerFeature(DocumentActive, true) {}

AboutDialogFeature::~AboutDialogFeature() = default;
