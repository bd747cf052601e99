#include "widgets/licenceagreementdialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
QString licenceText()
{
    QFile file(QStringLiteral(":/texts/licence.html"));
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.read(1 << 20));
    return LicenceAgreementDialog::tr("Plenora Player is free software. See the licence file "
                                      "that comes with the program.");
}
} // namespace

LicenceAgreementDialog::LicenceAgreementDialog(QWidget* parent, bool readOnly) : QDialog(parent)
{
    setWindowTitle(tr("Licence Agreement"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QTextBrowser(this);
    text->setOpenExternalLinks(false);
    text->setHtml(licenceText());
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(
        readOnly ? QDialogButtonBox::Close : (QDialogButtonBox::Yes | QDialogButtonBox::No), this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 420);
}

int LicenceAgreementDialog::showAndExec()
{
    show();
    return exec();
}
