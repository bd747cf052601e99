#pragma once

#include "kv/score.h"

#include <QString>

#include <memory>

// Reads a score file in any format the registered importers read. Null when it cannot be read,
// with the reason (without the path) in *error. A file larger than any score is refused unread.
std::unique_ptr<kv::Score> readScoreFile(const QString& path, QString* error);
