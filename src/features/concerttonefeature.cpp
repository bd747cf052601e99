#include "features/concerttonefeature.h"

ConcertToneFeature::ConcertToneFeature() : KillerFeature(DocumentActive | Playing, true) {}

ConcertToneFeature::~ConcertToneFeature() = default;
