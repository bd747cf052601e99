#pragma once

#include <QDialog>

class QDialogButtonBox;
class QGroupBox;

// The "Audio Settings..." dialog: the sound-card chooser in a "SoundCard" group, OK and Cancel.
// The chooser applies a choice at once; OK and Cancel only close the dialog.
class AudioConfigurationDialog : public QDialog
{
    Q_OBJECT
public:
    AudioConfigurationDialog(QObject* feature, QWidget* parent);

    // The sound-card chooser moves into the dialog's group.
    void setDeviceWidget(QWidget* deviceWidget);

    QGroupBox* soundCardGroup() const { return m_group; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }
    QObject* feature() const { return m_feature; }

private:
    QObject* m_feature;
    QGroupBox* m_group = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
