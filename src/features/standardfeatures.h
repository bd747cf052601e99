#pragma once

#include <QString>

#include <functional>

class FeatureRegistry;

// Inserts the program's 24 features in their fixed order. Each insertion is preceded by the
// log line "[INSERTING FEATURE <class>]"; afterFirst runs right after the first insertion
// (the window finishes its own initialisation there).
void insertStandardFeatures(FeatureRegistry& registry,
                            const std::function<void(const QString&)>& log,
                            const std::function<void()>& afterFirst = {});
