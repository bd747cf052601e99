#pragma once

#include <QCoreApplication>

class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QSlider;
class QTabWidget;
class QWidget;

// The preferences dialog's widgets, built in code on a dialog under their object names.
struct PreferencesForm
{
    Q_DECLARE_TR_FUNCTIONS(Preferences)

public:
    // Builds the form on dialog (which owns every widget).
    void setupUi(QDialog* dialog);

    QTabWidget* tabWidget = nullptr;
    QCheckBox* jingleEnabledCkBox = nullptr;
    QCheckBox* splashVisibilityCkBox = nullptr;
    QCheckBox* forceMultitrackCkBox = nullptr;
    QCheckBox* threadWynCkBox = nullptr;
    QCheckBox* smoothCursorckBox = nullptr;
    QCheckBox* checkUpdatesCheckBox = nullptr;
    QComboBox* checkUpdatesFreq = nullptr;
    QSlider* metronomeVolumeSlider = nullptr;
    QWidget* emphasizeMetronomeWid = nullptr;
    QCheckBox* metronomeFirstBeatAccentuatedCkBox = nullptr;
    QPushButton* restoreDefaultsBtn = nullptr;
    QDialogButtonBox* acceptRejectGrpBtn = nullptr;
};
