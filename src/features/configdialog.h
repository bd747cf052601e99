#pragma once

#include <QDialog>
#include <QPointer>

class QAction;
class QListWidgetItem;

// The frame of the score configuration dialog: one page with "Stylesheet...", OK and Cancel
// under it. Window-modal. Closing it with the window's close button emits closed(); OK and
// Cancel do not.
class ConfigDialog : public QDialog
{
    Q_OBJECT
public:
    // "Stylesheet..." triggers `stylesheetAction` (the window's), when there is one.
    explicit ConfigDialog(QWidget* parent, QAction* stylesheetAction = nullptr);

    // Lays the page out with the button row under it; a page without a layout is ignored.
    // Always answers -1.
    int addPage(QWidget* page);
    // The dialog shows no page list: both are accepted and ignored.
    void setPageInfo(int index, const QImage& icon, const QString& label);
    void removePage(QWidget* page);

    QWidget* page() const { return m_page; }

signals:
    void closed();

public slots:
    void changePage(QListWidgetItem* current, QListWidgetItem* previous);
    // Triggers the stylesheet action; the dialog stays open.
    void onShowStylesheetDialog();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_page;
    QPointer<QAction> m_stylesheetAction;
};
