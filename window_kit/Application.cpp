// SPDX-License-Identifier: MIT
#include "Application.h"

// Delivers each event inside runHandler; the result stays false unless QApplication::notify
// returns true.
bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runHandler(activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
