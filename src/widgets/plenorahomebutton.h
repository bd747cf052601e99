#pragma once

#include <QPushButton>

class PlenoraHomeButtonPrivate;

// The library's tab in the window's top bar (see PlenoraHomeButtonPrivate for its look). Its
// clicked(bool) says whether the user asked to show (true) or to leave (false) the library; its
// look is driven through setChecked by the library feature, which hides the inherited checked
// state.
class PlenoraHomeButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PlenoraHomeButton(QWidget* parent = nullptr);

    PlenoraHomeButtonPrivate* inner() const { return m_d; }
    // Whether the close button may show (at least one document is open).
    void setCloseButtonVisible(bool visible);
    void repaintInner();

signals:
    void reloadPlnPageRequested();

public slots:
    void setChecked(bool checked);
    void startLoading();
    void setProgressBarValue(int percent);
    void finishLoading(bool ok);

private:
    PlenoraHomeButtonPrivate* m_d = nullptr;
};
