/*
 * Builds the widget tree of the main frame as one column: a top bar, the document area over a
 * transport bar, an empty row and a status bar. setupUi creates the widgets and layouts, stores
 * them in the form's public fields and ends with retranslateUi, which needs the tabs to exist. The
 * window then reworks the result: it swaps the placeholder tab widget for its own tab bar, gives
 * the document area another layout and puts the tracks panel into the empty row.
 */
#include "app/korvalinmainframeform.h"

#include "widgets/customstatusbar.h"
#include "widgets/tabbarframe.h"
#include "widgets/topbarwidget.h"
#include "widgets/transportbar.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui {

namespace {

// The last rule selects by object name, so the grey background depends on setupUi naming the bar
// widget_topBar. The button rules also reach tool buttons that are added to the bar later, because
// style sheets apply to child widgets.
const char kTopBarStyle[] =
    "QToolButton { border: none; background: none; width: 28px; height: 28px; }\n"
    "QToolButton:hover { background-image: url(:/icons/ui/fond.png); "
    "background-position: center; background-repeat: no-repeat; }\n"
    "QWidget#widget_topBar { background-color: #3A3A3A; border: none; }";

const char kDocumentStyle[] = "TabBarFrame { background-color: #616362; border: none; "
                              "border-left: 1px solid #b9b9b9; border-right: 1px solid #b9b9b9; }";

// The right padding of 25px keeps the text clear of the 15px wide drop-down button.
const char kTransportStyle[] =
    "CustomComboBox { border: 1px solid gray; border-radius: 5px; border-top-color: black; "
    "border-left-color: black; padding: 1px 25px 1px 3px; max-height: 20px; }\n"
    "CustomComboBox:editable { background: white; }\n"
    "CustomComboBox QWidget { background: none; }\n"
    "CustomComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; "
    "width: 15px; border-left-width: 0px; border-left-color: darkgray; border-left-style: solid; "
    "border-top-right-radius: 3px; border-bottom-right-radius: 3px; }\n"
    "CustomComboBox::down-arrow { image: url(:/icons/sandbox/arrow-down-16x16.png); }\n"
    "CustomComboBox::down-arrow:on { top: 1px; left: 1px; }\n"
    "CustomComboBox::drop-down:hover { background-image: url(:/icons/ui/fond.png); }";

const char kPlaceholderTabStyle[] = "QTabBar::tab { min-width: 80px; }";

// The layout has no parent yet: the caller must add it to another layout, which then owns it. The
// name has to be Latin-1 text.
QHBoxLayout* hbox(const char* name, int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* vbox(const char* name, int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// Call this once per frame: a widget holds one layout, and a second call would overwrite the
// fields. A name the caller has already given the frame is kept.
void KorvalinMainFrame::setupUi(QWidget* frame)
{
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("KorvalinMainFrame"));
    frame->resize(856, 710);

    // Active and Inactive share one brush, so a selection keeps its colour when the window loses
    // the focus. Palette entries not set here stay inherited.
    QPalette palette;
    const QBrush highlight(QColor(27, 255, 24, 255), Qt::SolidPattern);
    palette.setBrush(QPalette::Active, QPalette::Highlight, highlight);
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, highlight);
    palette.setBrush(QPalette::Disabled, QPalette::Highlight,
                     QBrush(QColor(51, 153, 255, 255), Qt::SolidPattern));
    frame->setPalette(palette);
    frame->setAutoFillBackground(false);
    frame->setStyleSheet(QString());

    horizontalLayout_3 = new QHBoxLayout(frame);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_3->setSizeConstraint(QLayout::SetNoConstraint);
    verticalLayout_3 = vbox("verticalLayout_3", 0);

    widget_topBar = new TopBarWidget(frame);
    widget_topBar->setObjectName(QStringLiteral("widget_topBar"));
    // Equal minimum and maximum heights fix the bar at 33 pixels; 16777215 is Qt's largest widget
    // size and leaves the width free.
    widget_topBar->setMinimumSize(QSize(0, 33));
    widget_topBar->setMaximumSize(QSize(16777215, 33));
    widget_topBar->setBaseSize(QSize(0, 0));
    widget_topBar->setStyleSheet(QLatin1String(kTopBarStyle));
    horizontalLayout_5 = new QHBoxLayout(widget_topBar);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_4 = hbox("horizontalLayout_4", 0);
    // A margin of -1 counts as not set, which means 0 for a nested layout, so the tabs are moved
    // 15 pixels from the left and nothing else.
    horizontalLayout_4->setContentsMargins(15, -1, -1, -1);

    tabBar_documents = new QTabWidget(widget_topBar);
    tabBar_documents->setObjectName(QStringLiteral("tabBar_documents"));
    tabBar_documents->setMaximumSize(QSize(16777215, 32));
    tabBar_documents->setLayoutDirection(Qt::LeftToRight);
    tabBar_documents->setStyleSheet(QLatin1String(kPlaceholderTabStyle));
    tabBar_documents->setDocumentMode(true);
    tabBar_documents->setTabsClosable(true);
    tabBar_documents->setMovable(true);
    tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    // The tab widget takes ownership of the page. The label stays empty until retranslateUi sets
    // it.
    tabBar_documents->addTab(tab, QString());
    tab_2 = new QWidget;
    tab_2->setObjectName(QStringLiteral("tab_2"));
    tabBar_documents->addTab(tab_2, QString());
    tab_3 = new QWidget;
    tab_3->setObjectName(QStringLiteral("tab_3"));
    tabBar_documents->addTab(tab_3, QString());
    horizontalLayout_4->addWidget(tabBar_documents);
    horizontalLayout_5->addLayout(horizontalLayout_4);
    verticalLayout_3->addWidget(widget_topBar);

    // These four layouts are nested one inside the other, horizontalLayout_2 outermost and
    // verticalLayout innermost; the document area and the transport bar both go into
    // verticalLayout and so share one column.
    horizontalLayout_2 = hbox("horizontalLayout_2", 0);
    verticalLayout_2 = vbox("verticalLayout_2", 0);
    horizontalLayout = hbox("horizontalLayout", 0);
    horizontalLayout->setSizeConstraint(QLayout::SetMinimumSize);
    verticalLayout = vbox("verticalLayout", 0);

    widgetDocument = new TabBarFrame(frame);
    widgetDocument->setObjectName(QStringLiteral("widgetDocument"));
    widgetDocument->setStyleSheet(QLatin1String(kDocumentStyle));
    horizontalLayout_6 = new QHBoxLayout(widgetDocument);
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    horizontalLayout_6->setSpacing(0);
    horizontalLayout_6->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_6->setSizeConstraint(QLayout::SetMaximumSize);
    widgetDocument_layout = hbox("widgetDocument_layout", 0);
    widgetDocument_layout->setSizeConstraint(QLayout::SetMaximumSize);
    horizontalLayout_6->addLayout(widgetDocument_layout);
    verticalLayout->addWidget(widgetDocument);

    widget_documentToolbar = new TransportBar(frame);
    widget_documentToolbar->setObjectName(QStringLiteral("widget_documentToolbar"));
    widget_documentToolbar->setMinimumSize(QSize(0, 29));
    widget_documentToolbar->setMaximumSize(QSize(16777215, 29));
    widget_documentToolbar->setStyleSheet(QLatin1String(kTransportStyle));
    horizontalLayout_10 = new QHBoxLayout(widget_documentToolbar);
    horizontalLayout_10->setObjectName(QStringLiteral("horizontalLayout_10"));
    horizontalLayout_10->setSpacing(0);
    horizontalLayout_10->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(widget_documentToolbar);

    horizontalLayout->addLayout(verticalLayout);
    verticalLayout_2->addLayout(horizontalLayout);
    horizontalLayout_2->addLayout(verticalLayout_2);
    verticalLayout_3->addLayout(horizontalLayout_2);

    // The row between the document area and the status bar takes no height until the window adds
    // the tracks panel to it.
    widget_globalView_layout = hbox("widget_globalView_layout", 0);
    widget_globalView_layout->setSizeConstraint(QLayout::SetNoConstraint);
    verticalLayout_3->addLayout(widget_globalView_layout);

    customStatusBar = new CustomStatusBar(frame);
    customStatusBar->setObjectName(QStringLiteral("customStatusBar"));
    verticalLayout_3->addWidget(customStatusBar);

    horizontalLayout_3->addLayout(verticalLayout_3);

    retranslateUi(frame);
    tabBar_documents->setCurrentIndex(0);
}

// Call this while the placeholder tabs exist. The window deletes them and clears their pointers
// when it builds its central area.
void KorvalinMainFrame::retranslateUi(QWidget* frame)
{
    frame->setWindowTitle(tr("Form"));
    // The tabs are movable, so each one is found by its page and not by a fixed index.
    tabBar_documents->setTabText(tabBar_documents->indexOf(tab), tr("Tab 1"));
    tabBar_documents->setTabText(tabBar_documents->indexOf(tab_2), tr("Tab 2"));
    tabBar_documents->setTabText(tabBar_documents->indexOf(tab_3), tr("Page"));
}

} // namespace Ui
