#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmora Music"));
    QApplication::setApplicationName(QStringLiteral("Plenora Player"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Plenora Player"));
    auto* label = new QLabel(QObject::tr("No score is open."), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1024, 720);
    window.show();
    return app.exec();
}
