#pragma once

#include "app/korvalin.h"
#include "widgets/scriptedmessagepresenter.h"

// The scripted presenter (of type P) that the test program made its application object with,
// its record and its answers not taken yet dropped, so that each test starts afresh.
template <typename P = ScriptedMessagePresenter>
P& freshAppMessages()
{
    auto& messages = dynamic_cast<P&>(Korvalin::instance()->messages());
    messages.reset();
    return messages;
}
