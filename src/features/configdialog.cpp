/*
 * Frames a single page with a button row under it. The dialog has no layout until addPage builds
 * one; from then on the buttons act through signal connections, while the window's close button
 * goes through closeEvent.
 */
#include "features/configdialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

ConfigDialog::ConfigDialog(QWidget* parent, QAction* stylesheetAction)
    : QDialog(parent), m_stylesheetAction(stylesheetAction)
{
    setWindowModality(Qt::WindowModal);
}

int ConfigDialog::addPage(QWidget* page)
{
    if (!page || !page->layout())
        return -1;
    auto* vertical = new QVBoxLayout();
    vertical->addWidget(page);
    auto* row = new QHBoxLayout();
    auto* stylesheet = new QPushButton(tr("Stylesheet") + QStringLiteral("..."));
    row->addWidget(stylesheet);
    row->addStretch();
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    row->addWidget(buttons);
    vertical->addLayout(row);
    // The dialog keeps the size its contents ask for, so it follows the page as that grows or
    // shrinks and the user cannot resize it.
    vertical->setSizeConstraint(QLayout::SetFixedSize);
    connect(stylesheet, &QPushButton::pressed, this, &ConfigDialog::onShowStylesheetDialog);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setLayout(vertical);
    m_page = page;
    return -1;
}

void ConfigDialog::setPageInfo(int, const QImage&, const QString&) {}

void ConfigDialog::removePage(QWidget*) {}

void ConfigDialog::changePage(QListWidgetItem*, QListWidgetItem*) {}

void ConfigDialog::onShowStylesheetDialog()
{
    if (m_stylesheetAction)
        m_stylesheetAction->trigger();
}

void ConfigDialog::closeEvent(QCloseEvent* event)
{
    // The base handler, which would call reject(), is not called, so closing this way does not
    // also emit rejected().
    emit closed();
    event->accept();
}
