/*
 * Fallback behaviour for back ends that override little: no devices are listed, and opening or
 * closing a stream simply reports success.
 */
#include "audio/audiolayerprivateinterface.h"

#include <cstdio>

AudioLayerPrivateInterface::~AudioLayerPrivateInterface() = default;

void AudioLayerPrivateInterface::shutdown()
{
    std::fputs("AudioLayerPrivateInterface::shutdown()\n", stdout);
}

QList<int> AudioLayerPrivateInterface::deviceList()
{
    return {};
}

QString AudioLayerPrivateInterface::deviceName(int)
{
    return QStringLiteral("<none>");
}

// Goes through the virtual deviceList() and deviceName(), so an override's own devices are
// searched; with the empty default list the answer is -1.
int AudioLayerPrivateInterface::deviceIndex(const QString& name)
{
    const QList<int> devices = deviceList();
    for (int index : devices)
        if (deviceName(index) == name)
            return index;
    return -1;
}

bool AudioLayerPrivateInterface::openCurrentDevice()
{
    return true;
}

bool AudioLayerPrivateInterface::closeStream()
{
    return true;
}

void AudioLayerPrivateInterface::setCurrentDevice(int index)
{
    if (index == m_currentDevice)
        return;
    // Runs before the index changes, so an overridden closeStream() still sees the old device.
    if (m_currentDevice != -1 && isStreamOpen())
        closeStream();
    m_currentDevice = index;
    // The default closeStream() leaves this flag untouched.
    m_streamOpen = false;
}

QString AudioLayerPrivateInterface::report()
{
    return QStringLiteral("No Connection");
}
