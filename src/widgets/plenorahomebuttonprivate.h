#pragma once

#include <QPushButton>

class MyProgressBar;

// The inside of the library's home button: the closed-tab picture while the library page is
// hidden; the opened-tab picture with a reload button at its left, a close button at its right
// (when closing is allowed) and the progress line along its bottom while it is shown. A click
// on the closed tab emits clicked(true), on the close button clicked(false).
class PlenoraHomeButtonPrivate : public QPushButton
{
    Q_OBJECT
public:
    explicit PlenoraHomeButtonPrivate(QWidget* parent = nullptr);

    // Whether the close button may show (at least one document is open).
    void setCloseAllowed(bool allowed);
    bool isCloseAllowed() const { return m_closeAllowed; }

    QPushButton* openedTab() const { return m_opened; }
    QPushButton* closedTab() const { return m_closed; }
    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* closeButton() const { return m_close; }
    MyProgressBar* progressBar() const { return m_progress; }

signals:
    void reloadPlnPageRequested();

public slots:
    void startLoading();
    void setProgressBarValue(int percent);
    void finishLoading(bool ok);
    void setChecked(bool checked);
    // Shows the opened (checked) or the closed look.
    void _plnChecked(bool checked);

private:
    QPushButton* m_opened = nullptr;
    QPushButton* m_closed = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_close = nullptr;
    MyProgressBar* m_progress = nullptr;
    bool m_closeAllowed = true;
    bool m_shownChecked = false;
};
