/*
 * Fills a combo box with the back end's output devices and switches the stream when the user picks
 * one. Each entry carries its device number as item data, while the settings keep the device's
 * name. Refreshing reads that name to select the device again, and a choice in the box writes it.
 * The list is filled with the box's signals blocked, so a refresh does not pass for a choice.
 */
#include "features/audiooutputdevicewidget.h"
#include "os/usersettings.h"

#include "audio/audiolayerprivateinterface.h"
#include "widgets/customcombobox.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const QString DeviceNameKey = QStringLiteral("wyn/device_name");

} // namespace

AudioOutputDeviceWidget::AudioOutputDeviceWidget(AudioLayerPrivateInterface* backend,
                                                 std::function<void()> stopPlayback)
    : m_backend(backend), m_stopPlayback(std::move(stopPlayback))
{
    auto* layout = new QHBoxLayout(this);
    m_combo = new CustomComboBox(this);
    m_combo->setObjectName(tr("Device List"));
    m_combo->setMinimumWidth(220);
    m_refresh = new QPushButton(tr("Refresh Device List"), this);
    m_refresh->setObjectName(tr("Refresh Device List"));
    layout->addWidget(m_combo);
    layout->addWidget(m_refresh);
    connect(m_refresh, &QPushButton::clicked, this, &AudioOutputDeviceWidget::refreshDeviceList);
    connect(m_combo, &QComboBox::currentIndexChanged, this,
            &AudioOutputDeviceWidget::deviceChanged);
    refreshDeviceList();
}

void AudioOutputDeviceWidget::refreshDeviceList()
{
    // The box is disabled first, so both early returns leave it greyed out with only the
    // placeholder in it.
    m_combo->setEnabled(false);
    // Without the blocker, clearing and filling the box would emit currentIndexChanged and run
    // deviceChanged(), which stops playback and overwrites the stored name.
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    if (!m_backend) {
        m_combo->addItem(tr("no Audio Output Device found"));
        return;
    }
    const QList<int> devices = m_backend->deviceList();
    const QString stored = userSettings().value(DeviceNameKey).toString();
    if (!stored.isEmpty()) {
        for (int device : devices) {
            // The first device with the stored name wins. If none matches, for example because the
            // device is unplugged, the back end's selection and the stored name both stay as they
            // are.
            if (m_backend->deviceName(device) == stored) {
                m_backend->setCurrentDevice(device);
                break;
            }
        }
    }
    for (int device : devices)
        m_combo->addItem(QIcon(), m_backend->deviceName(device), device);
    if (devices.isEmpty()) {
        m_combo->addItem(tr("no Audio Output Device found"));
        return;
    }
    // A device in use that is missing from the list makes findData() return -1, which leaves the
    // box without a selection.
    m_combo->setEnabled(true);
    // Without a device of its own the stream plays on the system's default output: the box
    // shows that one.
    m_combo->setCurrentIndex(m_combo->findData(m_backend->deviceInUse()));
}

void AudioOutputDeviceWidget::deviceChanged(int index)
{
    // The data is invalid for index -1 and for the placeholder entry, which was added without a
    // device number.
    const QVariant data = m_combo->itemData(index);
    if (!m_backend || !data.isValid())
        return;
    // The stream moves to another device: what plays ends first, so its owner leaves playback.
    if (m_stopPlayback)
        m_stopPlayback();
    // The device has to be selected before it is opened. The name is then read back through the
    // back end's current device, so the settings hold what it reports, not the box's text.
    m_backend->setCurrentDevice(data.toInt());
    m_backend->openCurrentDevice();
    userSettings().setValue(DeviceNameKey, m_backend->deviceName(m_backend->currentDevice()));
}
