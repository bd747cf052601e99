#pragma once

#include <QCoreApplication>

class CustomStatusBar;
class QHBoxLayout;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class TabBarFrame;
class TopBarWidget;
class TransportBar;

namespace Ui {

// The main frame form, set up on the window's central frame: the top bar, the document area,
// the transport bar, the place of the tracks panel and the status bar.
class KorvalinMainFrame
{
    Q_DECLARE_TR_FUNCTIONS(KorvalinMainFrame)
public:
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    TopBarWidget* widget_topBar = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QTabWidget* tabBar_documents = nullptr;
    QWidget* tab = nullptr;
    QWidget* tab_2 = nullptr;
    QWidget* tab_3 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    TabBarFrame* widgetDocument = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QHBoxLayout* widgetDocument_layout = nullptr;
    TransportBar* widget_documentToolbar = nullptr;
    QHBoxLayout* horizontalLayout_10 = nullptr;
    QHBoxLayout* widget_globalView_layout = nullptr;
    CustomStatusBar* customStatusBar = nullptr;

    void setupUi(QWidget* frame);
    void retranslateUi(QWidget* frame);
};

} // namespace Ui
