/*
 * Lays out three picture buttons from left to right, passes their clicks on as the header's own
 * signals and paints the background and column icons itself. The controller is asked only for its
 * score, to decide whether the buttons are enabled. Nothing is reset here: whoever connects to the
 * signals does that.
 */
#include "playback/tracksbagheader.h"

#include "kv/score.h"
#include "playback/trackscontroler.h"
#include "playback/trackspanelmetrics.h"

#include <QPainter>
#include <QPushButton>

namespace {

constexpr int FirstButtonX = 208;
constexpr int ButtonY = 4;
constexpr int ButtonGap = 7;

const QString& images()
{
    static const QString folder = QStringLiteral(":/icons/kv6/tracks/");
    return folder;
}

// A picture loaded at its first use, and again while it is still null.
const QPixmap& sharedImage(QPixmap& image, const char* name)
{
    if (image.isNull())
        image.load(images() + QLatin1String(name));
    return image;
}

} // namespace

TracksBagHeader::TracksBagHeader(QWidget* parent, TracksControler* controller,
                                 const QString& trackTitle, const ButtonDescriptor& resetSolo,
                                 const ButtonDescriptor& resetMute,
                                 const ButtonDescriptor& resetView, const QString& volumeTitle,
                                 const QString& panTitle)
    : QWidget(parent), m_controller(controller), m_trackTitle(trackTitle),
      m_volumeTitle(volumeTitle), m_panTitle(panTitle),
      m_left(images() + QStringLiteral("header_bg_left.png")),
      m_pan(images() + QStringLiteral("pan.png"))
{
    // makeButton moves x on by the picture width plus the gap, so the order of the calls is the
    // order on screen. With pictures 15 wide the buttons start at 208, 230 and 252.
    int x = FirstButtonX;
    m_resetSolo =
        makeButton(resetSolo, images() + "solo_over.png", images() + "solo_clicked.png", x);
    m_resetMute =
        makeButton(resetMute, images() + "mute_over.png", images() + "mute_clicked.png", x);
    m_resetView =
        makeButton(resetView, images() + "view_top_over.png", images() + "view_top_clicked.png", x);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_resetSolo, &QPushButton::clicked, this, &TracksBagHeader::resetSolo);
    connect(m_resetMute, &QPushButton::clicked, this, &TracksBagHeader::resetMute);
    connect(m_resetView, &QPushButton::clicked, this, &TracksBagHeader::resetView);
    // Runs last, because it touches all three button pointers, which have no value until
    // makeButton has returned.
    updateButtons();
}

TracksBagHeader::~TracksBagHeader() = default;

QString TracksBagHeader::buttonStyleSheet(const QString& normal, const QString& over,
                                          const QString& pressed, int width, int height)
{
    // The first arg call fills %1 to %3 together, with %3 used twice. Each later call fills the
    // lowest marker left, so the width must come before the height. The pressed rule stands after
    // the hover rule because, of two matching rules of equal weight, the later one wins, and a
    // pressed button is also under the pointer.
    return QStringLiteral("QPushButton {background-image: url(%1);background-repeat:no-repeat;"
                          "background-position:center center;border-style:none;width:%4;"
                          "height:%5;}QPushButton:hover {    background-image: url(%2);}"
                          "QPushButton:checked {    background-image: url(%3);}"
                          "QPushButton:pressed {    background-image: url(%3);}")
        .arg(normal, over, pressed)
        .arg(width)
        .arg(height);
}

QPushButton* TracksBagHeader::makeButton(const ButtonDescriptor& descriptor, const QString& over,
                                         const QString& pressed, int& x)
{
    auto* button = new QPushButton(this);
    // A click leaves the keyboard focus where it was, for instance in the score.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setCursor(Qt::ArrowCursor);
    button->setToolTip(descriptor.toolTip);
    button->setStyleSheet(buttonStyleSheet(descriptor.normalImage, over, pressed, descriptor.width,
                                           descriptor.height));
    // The button is 2 pixels wider than its picture, but x advances by the picture width, so 5 of
    // the 7 gap pixels stay free between neighbours.
    button->setGeometry(x, ButtonY, descriptor.width + 2, descriptor.height);
    x += descriptor.width + ButtonGap;
    return button;
}

void TracksBagHeader::updateButtons()
{
    // The former blocking state is put back at the end, so a caller that had already blocked the
    // header's signals keeps them blocked.
    const bool blocked = blockSignals(true);
    const kv::Score* score = m_controller ? m_controller->score() : nullptr;
    const bool enabled = score && score->trackCount() > 0;
    for (QPushButton* button : {m_resetSolo, m_resetMute, m_resetView})
        button->setEnabled(enabled);
    blockSignals(blocked);
}

QSize TracksBagHeader::sizeHint() const
{
    return {trackspanel::TrackColumnWidth, trackspanel::HeaderHeight};
}

void TracksBagHeader::eqVisibilityClick(bool) {}

void TracksBagHeader::paintEvent(QPaintEvent*)
{
    // These three are shared by all headers and filled by sharedImage during painting, while the
    // volume-independent m_left and m_pan belong to each header.
    static QPixmap background;
    static QPixmap volume;
    static QPixmap separator;
    QPainter painter(this);
    // The background is stretched over the whole widget and must be drawn first, as the icons lie
    // on top of it. In a right-to-left layout the icons and the left piece are left out.
    painter.drawPixmap(rect(), sharedImage(background, "header_bg.png"));
    if (layoutDirection() == Qt::LeftToRight) {
        painter.drawPixmap(306, 7, sharedImage(volume, "volume.png"));
        painter.drawPixmap(367, 7, m_pan);
        painter.drawPixmap(0, 0, m_left);
    }
    // The separator fills the last pixel column of the track column, in both layout directions.
    painter.drawPixmap(QRect(sizeHint().width() - 1, 4, 1, 13),
                       sharedImage(separator, "separator.png"));
}
