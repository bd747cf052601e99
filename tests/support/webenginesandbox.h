#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

// The web engine refuses to start as root with its sandbox on. A test run by root (ctest run
// directly, without scripts/common.sh) turns the sandbox off for itself and the programs it
// starts; for every other user it stays on. Call before the application object exists.
inline void disableWebEngineSandboxForRoot()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
