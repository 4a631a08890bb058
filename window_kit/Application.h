// SPDX-License-Identifier: MIT
#pragma once

#include "Failure.h"

#include <QApplication>

// The application object of both programs. Handlers catch their own failures; this is only
// the last line of defence, so that an exception from anywhere else still reaches the user
// instead of ending the program.
class Application : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Start, run and stop of a program with one main window of type Form: the application is
// made ready with its title, the form is created and shown, and the message loop runs until
// the user closes it. A failure at start-up is shown like any other. Always returns 0.
template<typename Form, typename... Carriers>
int runWindowProgram(int argc, char *argv[])
{
    Application app(argc, argv);
    runHandler<Carriers...>(nullptr, [&] {
        QApplication::setApplicationName(applicationTitle());
        Form form;
        form.show();
        app.exec();
    });
    return 0;
}
