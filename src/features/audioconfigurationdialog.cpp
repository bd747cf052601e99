/*
 * Lays out a dialog with a group box above OK and Cancel. The group starts empty with a layout
 * already in place, and setDeviceWidget() later fills it.
 */
#include "features/audioconfigurationdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>

AudioConfigurationDialog::AudioConfigurationDialog(QObject* feature, QWidget* parent)
    : QDialog(parent), m_feature(feature)
{
    setObjectName(QStringLiteral("AudioConfigurationDialog"));
    resize(437, 161);
    setWindowTitle(tr("Audio Settings..."));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    // The layout holds the dialog at its size hint, so the window grows by itself when the device
    // widget is added and cannot be resized by the user.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    m_group = new QGroupBox(tr("SoundCard"), this);
    m_group->setObjectName(QStringLiteral("groupBoxAudioLayer"));
    grid->addWidget(m_group, 0, 0);
    m_buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_buttons, 1, 0);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
    // A layout constructed with a widget installs itself there, which is why setDeviceWidget() can
    // use m_group->layout() unchecked.
    new QHBoxLayout(m_group);
}

// Null is ignored. Adding the widget to the layout makes the group its parent, so it is deleted
// along with the dialog.
void AudioConfigurationDialog::setDeviceWidget(QWidget* deviceWidget)
{
    if (deviceWidget)
        m_group->layout()->addWidget(deviceWidget);
}
