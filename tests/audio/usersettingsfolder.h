#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

// Keeps the program's user settings in a folder of this test run. Register it once per test
// program, before anything opens the settings.
class UserSettingsFolder : public testing::Environment
{
public:
    void SetUp() override { qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit()); }

private:
    QTemporaryDir m_dir;
};
