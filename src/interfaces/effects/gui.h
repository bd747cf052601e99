#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

namespace devirozo {

// The editor side of one effect: the widgets that show its parameters register here as named
// views. A view offers the slots setValue(int,float), viewUpdateNeeded() and
// DevirozoEffectDeleted(QObject*). GUI thread only.
class Gui : public QObject
{
    Q_OBJECT
public:
    explicit Gui(QObject* parent = nullptr);
    ~Gui() override;

    // Registers view under name; attaching the same view again only renames it.
    void attachView(const QString& viewName, QObject* view);
    void detachView(QObject* view);
    // Asks every view to re-read the effect's parameters (viewUpdateNeeded()).
    void forceViewsSynch();
    // Tells every view that parameter changed to value (setValue(int,float)).
    void broadcastValue(int parameter, float value);

    int viewCount() const;
    QObject* view(const QString& viewName) const;

private:
    struct View
    {
        QString name;
        QPointer<QObject> object;
    };
    void dropDeadViews();

    std::vector<View> m_views;
};

} // namespace devirozo
