#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QPushButton;
class TracksControler;

// The tool bar above the track rows: buttons that reset the solo, mute and view states of every
// track, and the column icons for volume and pan. It emits what the user asked for; the tracks
// panel controller acts. The add, delete, info and move signals belong to its interface but no
// control emits them.
class TracksBagHeader : public QWidget
{
    Q_OBJECT
public:
    // One of the tool bar's picture buttons.
    struct ButtonDescriptor
    {
        QString normalImage;
        QString checkedImage;
        int width = 0;
        int height = 0;
        QString toolTip;
    };

    TracksBagHeader(QWidget* parent, TracksControler* controller, const QString& trackTitle,
                    const ButtonDescriptor& resetSolo, const ButtonDescriptor& resetMute,
                    const ButtonDescriptor& resetView, const QString& volumeTitle,
                    const QString& panTitle);
    ~TracksBagHeader() override;

    // The buttons are enabled exactly when the controller's score has a track. Emits nothing.
    void updateButtons();
    QSize sizeHint() const override;

    QPushButton* resetSoloButton() const { return m_resetSolo; }
    QPushButton* resetMuteButton() const { return m_resetMute; }
    QPushButton* resetViewButton() const { return m_resetView; }
    // The style sheet of a button with its normal, pointer-over and pressed pictures.
    static QString buttonStyleSheet(const QString& normal, const QString& over,
                                    const QString& pressed, int width, int height);

signals:
    void addTrackClicked();
    void delTrackClicked();
    void showTrackInfoClicked();
    void moveTrackUpClicked();
    void moveTrackDownClicked();
    void resetSolo();
    void resetMute();
    void resetView();
    void eqVisibilityClicked(bool visible);

public slots:
    void eqVisibilityClick(bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Creates a button at x and returns the x of the next one.
    QPushButton* makeButton(const ButtonDescriptor& descriptor, const QString& over,
                            const QString& pressed, int& x);

    TracksControler* m_controller;
    QString m_trackTitle;
    QString m_volumeTitle;
    QString m_panTitle;
    QPushButton* m_resetSolo;
    QPushButton* m_resetMute;
    QPushButton* m_resetView;
    QPixmap m_left;
    QPixmap m_pan;
};
