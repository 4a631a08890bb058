// SPDX-License-Identifier: MIT
#include "Pixlet.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ApplicationTitle(QCoreApplication::applicationFilePath()));

    TPixletForm form;
    form.show();
    app.exec();
    return 0;
}
