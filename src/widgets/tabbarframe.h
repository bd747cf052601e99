#pragma once

#include <QFrame>
#include <QLine>
#include <QList>

class WidgetsHost;

// The document area under the tab strip. Its top line is interrupted under the current tab of
// the window's strip, so that the tab opens into the page.
class TabBarFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TabBarFrame(QWidget* parent = nullptr);

    // The window whose document tab strip the line opens under; without one the line is whole.
    // Not owned.
    void setHost(const WidgetsHost* host) { m_host = host; }

    // The parts of the top line the next paint draws.
    QList<QLine> topLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const WidgetsHost* m_host = nullptr;
};
