#include "playback/keyboardcontroller.h"

KeyboardController::KeyboardController(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("instrumentPanel"));
    setWindowTitle(tr("Instrument Panel"));
    resize(640, 140);
    hide();
}

KeyboardController::~KeyboardController() = default;
