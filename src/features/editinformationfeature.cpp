#include "features/editinformationfeature.h"

EditInformationFeature::EditInformationFeature() : KillerFeature(DocumentActive, true) {}

EditInformationFeature::~EditInformationFeature() = default;
