#pragma once

#include <QCoreApplication>

class QDialog;
class QLabel;
class QPushButton;

// The about box's widgets, placed at fixed positions over its background picture.
struct AboutDialogForm
{
    Q_DECLARE_TR_FUNCTIONS(AboutDialog)

public:
    void setupUi(QDialog* dialog);

    QLabel* dateAndNumberVersion = nullptr;
    QPushButton* closeBtn = nullptr;
    QPushButton* samplePartnerLink = nullptr;
    QPushButton* korvalinLink = nullptr;
    QPushButton* qtLink = nullptr;
    QPushButton* devirozoLink = nullptr;
};
