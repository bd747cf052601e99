/*
 * Builds the widget tree of the preferences dialog in one call and leaves pointers to the controls
 * in the form's fields. setupUi() must run before those fields are used, since they are null until
 * then. It works from the outside in: dialog, tab, group boxes, then the rows inside each group.
 * The form neither loads nor stores settings; it only links the update check box to its combo box
 * and the button box to the dialog's accept and reject.
 */
#include "features/preferencesform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression. Lookups with findChild() and "#name" style sheet selectors depend on these names.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A check box followed by a stretch, as one row of a group.
QHBoxLayout* checkRow(QCheckBox* box)
{
    // The row has no parent yet; the caller's addLayout() hands it to the group's layout. The
    // trailing stretch takes the spare width, which keeps the box at the left.
    auto* row = new QHBoxLayout();
    row->addWidget(box);
    row->addStretch();
    return row;
}

} // namespace

void PreferencesForm::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("Preferences"));
    // tr() here comes from Q_DECLARE_TR_FUNCTIONS(Preferences), so the texts are translated under
    // the context "Preferences" and not under the struct's name.
    dialog->setWindowTitle(tr("Preferences"));
    dialog->resize(471, 282);
    dialog->setMinimumSize(0, 0);
    dialog->setModal(true);

    auto* outer = new QVBoxLayout(dialog);
    tabWidget = named(new QTabWidget(dialog), "tabWidget");
    // Created without a parent because addTab() moves the page into the tab widget, which then
    // owns it.
    auto* tab = named(new QWidget(), "tab");
    tabWidget->addTab(tab, tr("General"));
    outer->addWidget(tabWidget);

    auto* grid = new QGridLayout(tab);

    auto* startup = named(new QGroupBox(tr("Starting"), tab), "startupGrpBox");
    auto* startupLayout = new QGridLayout(startup);
    jingleEnabledCkBox = named(new QCheckBox(tr("Play jingle"), startup), "jingleEnabledCkBox");
    splashVisibilityCkBox =
        named(new QCheckBox(tr("Show Splash"), startup), "splashVisibilityCkBox");
    startupLayout->addWidget(jingleEnabledCkBox, 1, 0);
    startupLayout->addWidget(splashVisibilityCkBox, 2, 0);
    // The page grid has three columns: this group takes columns 0 and 1 of row 0, the metronome
    // group the same columns of row 1, and the miscellaneous group column 2 across both rows.
    grid->addWidget(startup, 0, 0, 1, 2);

    auto* misc = named(new QGroupBox(tr("Miscellaneous"), tab), "miscGrpBox");
    auto* miscLayout = new QVBoxLayout(misc);
    forceMultitrackCkBox =
        named(new QCheckBox(tr("Auto Switch Multitrack View"), misc), "forceMultitrackCkBox");
    threadWynCkBox = named(new QCheckBox(tr("enable WYN multi threading"), misc), "threadWynCkBox");
    smoothCursorckBox =
        named(new QCheckBox(tr("Smooth playing cursor"), misc), "smoothCursorckBox");
    miscLayout->addLayout(checkRow(forceMultitrackCkBox));
    miscLayout->addLayout(checkRow(threadWynCkBox));
    miscLayout->addLayout(checkRow(smoothCursorckBox));
    checkUpdatesCheckBox = named(new QCheckBox(tr("Check Updates"), misc), "checkUpdatesCheckBox");
    checkUpdatesFreq = named(new QComboBox(misc), "checkUpdatesFreq");
    // Matches the unchecked box at start. toggled fires only on a change, so the connection below
    // would not disable the combo box by itself.
    checkUpdatesFreq->setEnabled(false);
    auto* updatesRow = new QHBoxLayout();
    updatesRow->addWidget(checkUpdatesCheckBox);
    updatesRow->addSpacing(10);
    updatesRow->addWidget(checkUpdatesFreq);
    updatesRow->addStretch();
    miscLayout->addLayout(updatesRow);
    QObject::connect(checkUpdatesCheckBox, &QCheckBox::toggled, checkUpdatesFreq,
                     &QWidget::setEnabled);
    grid->addWidget(misc, 0, 2, 2, 1);

    auto* metronome = named(new QGroupBox(tr("Metronome"), tab), "metronomeGrpBox");
    auto* metronomeLayout = new QGridLayout(metronome);
    metronomeLayout->addWidget(named(new QLabel(tr("Volume"), metronome), "metronomeVolumeLbl"), 0,
                               0);
    metronomeVolumeSlider = named(new QSlider(Qt::Horizontal, metronome), "metronomeVolumeSlider");
    // The slider clamps to this range: setValue(100) gives 99.
    metronomeVolumeSlider->setRange(0, 99);
    metronomeVolumeSlider->setMinimumWidth(120);
    metronomeLayout->addWidget(metronomeVolumeSlider, 0, 1);
    metronomeLayout->addItem(new QSpacerItem(60, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0,
                             2);
    // A container of its own, so that hiding or disabling it takes the check box inside along.
    emphasizeMetronomeWid = named(new QWidget(metronome), "emphasizeMetronomeWid");
    auto* emphasizeLayout = new QGridLayout(emphasizeMetronomeWid);
    emphasizeLayout->setSpacing(3);
    emphasizeLayout->setContentsMargins(3, 3, 3, 3);
    metronomeFirstBeatAccentuatedCkBox =
        named(new QCheckBox(tr("Emphasize first beat"), emphasizeMetronomeWid),
              "metronomeFirstBeatAccentuatedCkBox");
    emphasizeLayout->addWidget(metronomeFirstBeatAccentuatedCkBox, 0, 0);
    metronomeLayout->addWidget(emphasizeMetronomeWid, 1, 0, 1, 3);
    grid->addWidget(metronome, 1, 0, 1, 2);

    restoreDefaultsBtn = named(new QPushButton(tr("Default"), tab), "restoreDefaultsBtn");
    auto* defaultsRow = new QHBoxLayout();
    defaultsRow->addWidget(restoreDefaultsBtn);
    defaultsRow->addStretch();
    grid->addLayout(defaultsRow, 2, 0);

    auto* buttonsRow = new QHBoxLayout();
    buttonsRow->addStretch();
    acceptRejectGrpBtn = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                                    Qt::Horizontal, dialog),
                               "acceptRejectGrpBtn");
    buttonsRow->addWidget(acceptRejectGrpBtn);
    outer->addLayout(buttonsRow);
    // Both buttons close the dialog and differ only in its result code, which is how a caller
    // tells Ok from Cancel.
    QObject::connect(acceptRejectGrpBtn, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(acceptRejectGrpBtn, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}
