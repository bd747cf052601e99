/*
 * Builds the about box by hand, with fixed pixel positions inside a window of fixed size. Text is
 * laid out as labels, and the clickable areas are flat buttons without text placed over the
 * address labels. The dialog is the parent of the widgets and so deletes them, while the form
 * keeps plain pointers to those its caller fills or connects. These pointers are null until
 * setupUi() has run, and must not be used after the dialog is gone.
 */
#include "features/aboutdialogform.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace {

const char* const TitleStyle =
    "QLabel { font-family: \"Arial\"; font-size: 11px; font-weight: bold; color: #777777; }";
const char* const NameStyle = "QLabel { font-family: \"Arial\"; font-size: 11px; color: #ffffff; }";
const char* const MakerStyle =
    "QLabel { font-family: \"Liberation Sans\"; font-size: 13px; color: #7fd6f7; }";
const char* const AddressStyle =
    "QLabel { font-family: \"Arial\"; font-size: 11px; color: #f00000; }";
const char* const LinkStyle = "QPushButton\n{\n\tborder-style: none;\n}\n\nQPushButton:default, "
                              "QPushButton:hover, QPushButton:pressed\n{\n\tborder-style: "
                              "none;\n}\n";

// A rectangle given by its corners, as the form's geometry is written.
QRect corners(int left, int top, int right, int bottom)
{
    // QRect counts both corner points as inside, so each side is one more than the difference:
    // corners(799, 5, 814, 20) is 16 by 16 pixels.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The dialog owns the new label, so callers may drop the returned pointer. Wrapping is off by
// default, and texts that need more than one line must ask for it and bring a box tall enough.
QLabel* label(QDialog* dialog, const QString& text, const char* style, const QRect& box,
              bool wrap = false)
{
    auto* l = new QLabel(text, dialog);
    l->setStyleSheet(QLatin1String(style));
    l->setGeometry(box);
    l->setWordWrap(wrap);
    // Plain text keeps QLabel from guessing at rich text, so a "<" or "&" in a translation shows
    // as written.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The button gets no text or icon, and the style removes its border, so what lies beneath shows
// through. The pointing hand is what marks the area as clickable.
QPushButton* link(QDialog* dialog, const char* name, const QRect& box)
{
    auto* b = new QPushButton(dialog);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(box);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QLatin1String(LinkStyle));
    return b;
}

} // namespace

void AboutDialogForm::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("AboutDialog"));
    dialog->setWindowTitle(tr("Dialog"));
    // The child coordinates do not adapt to the window, so its size is fixed to match them.
    dialog->setFixedSize(821, 540);
    dialog->setStyleSheet(QStringLiteral(
        "QDialog\n{\n\tbackground-image: url(:/images/images/aboutPLN.png);\n\n}\n"));

    // The maker's line under the program's name in the background picture.
    label(dialog, tr("by Velmora Music"), MakerStyle, QRect(100, 54, 400, 20));

    // The placeholders are left in the text on purpose: the caller replaces %1 with the version
    // and %2 with the date.
    dateAndNumberVersion = new QLabel(tr("Version %1 (%2)"), dialog);
    dateAndNumberVersion->setObjectName(QStringLiteral("dateAndNumberVersion"));
    dateAndNumberVersion->setGeometry(corners(20, 86, 309, 125));
    dateAndNumberVersion->setStyleSheet(QStringLiteral(
        "QLabel\n{\n\tfont-family: \"Arial\";\n\tfont-size: 14px;\n\tcolor: #f00000;\n}"));

    closeBtn = new QPushButton(dialog);
    closeBtn->setObjectName(QStringLiteral("closeBtn"));
    closeBtn->setGeometry(corners(799, 5, 814, 20));
    closeBtn->setFlat(true);
    closeBtn->setCursor(Qt::PointingHandCursor);
    closeBtn->setStyleSheet(QLatin1String(LinkStyle));

    // Credits, in the left panel.
    struct Credit
    {
        const char* title;
        const char* names;
    };
    // QT_TR_NOOP only marks a string for the translation tools. The lookup itself happens in the
    // loop, where tr() is given the stored pointer.
    const Credit credits[] = {
        {QT_TR_NOOP("Development"), QT_TR_NOOP("The Plenora Player team")},
        {QT_TR_NOOP("Score engraving"), QT_TR_NOOP("Velmora Music engraving group")},
        {QT_TR_NOOP("Sound engine"), QT_TR_NOOP("Velmora Music audio group")},
        {QT_TR_NOOP("Music fonts"), QT_TR_NOOP("Emmentaler (LilyPond), SIL Open Font License")},
        {QT_TR_NOOP("Sound bank"), QT_TR_NOOP("TimGM6mb General MIDI SoundFont, GNU GPL 2")},
        {QT_TR_NOOP("Text fonts"), QT_TR_NOOP("Liberation fonts, SIL Open Font License")},
    };
    // Six rows, 50 pixels apart, put the titles at 150 to 400. The last names line starts at 416
    // and is 18 high, so it ends just above the legal notice at 442. A seventh row would run into
    // that notice.
    int y = 150;
    for (const Credit& credit : credits) {
        label(dialog, tr(credit.title), TitleStyle, QRect(30, y, 410, 16));
        label(dialog, tr(credit.names), NameStyle, QRect(30, y + 16, 410, 18));
        y += 50;
    }

    // Technology partners, in the right panel.
    struct Partner
    {
        const char* name;
        const char* description;
        const char* address;
        int top;
    };
    // The last number is the top of a partner's block: the title sits there, the description 16
    // below and the address 34 below. A top of 326 puts the address at 360, which is also the top
    // of that partner's link button further down. Moving a block therefore means moving its button
    // as well.
    const Partner partners[] = {
        {"Devirozo", QT_TR_NOOP("Guitar amplifiers and effects"), "www.devirozo.example", 326},
        {"Velmora Samples", QT_TR_NOOP("Recorded instrument samples"), "www.samples.example", 402},
        {"Qt", QT_TR_NOOP("Application framework"), "www.qt.io", 466},
    };
    // Names and addresses are shown as they stand; only the description goes through tr().
    for (const Partner& partner : partners) {
        label(dialog, QString::fromUtf8(partner.name), TitleStyle,
              QRect(482, partner.top, 310, 16));
        label(dialog, tr(partner.description), NameStyle, QRect(482, partner.top + 16, 310, 16));
        label(dialog, QString::fromUtf8(partner.address), AddressStyle,
              QRect(482, partner.top + 34, 310, 16));
    }
    label(dialog, tr("Partners"), TitleStyle, QRect(482, 150, 310, 16));
    label(dialog, tr("Plenora Player plays scores with the sounds and effects of these partners."),
          NameStyle, QRect(482, 170, 310, 60), true);

    // Legal notices, bottom left.
    label(dialog,
          tr("Copyright (C) Velmora Music. All rights reserved. Qt is a trademark of The Qt "
             "Company Ltd."),
          NameStyle, QRect(30, 442, 410, 30), true);
    label(dialog, QStringLiteral("www.plenora.example"), AddressStyle, QRect(118, 496, 238, 22));

    // The link buttons are made after the address labels because later siblings are stacked on
    // top. Under a label, a button would not receive the mouse press.
    devirozoLink = link(dialog, "devirozoLink", corners(479, 360, 577, 375));
    samplePartnerLink = link(dialog, "samplePartnerLink", corners(480, 436, 612, 451));
    korvalinLink = link(dialog, "korvalinLink", corners(118, 496, 356, 518));
    qtLink = link(dialog, "qtLink", corners(479, 500, 574, 515));
}
