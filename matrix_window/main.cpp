// SPDX-License-Identifier: MIT
#include "Failure.h"
#include "Unit1.h"

#include <QApplication>

#include <exception>

namespace {

// Handlers catch their own failures; this is only the last line of defence, so that an
// exception from anywhere else still reaches the user instead of ending the program.
class Application : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        bool handled = false;
        runHandler(activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    runHandler(nullptr, [&] {
        QCoreApplication::setApplicationName(applicationTitle());
        TForm1 form;
        form.show();
        app.exec();
    });
    return 0;
}
