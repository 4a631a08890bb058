// SPDX-License-Identifier: MIT
#include "Failure.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// What the box shows of a message before cutting it short; a line of this many
// characters stays well inside any screen.
constexpr qsizetype ShownLength = 120;
constexpr qsizetype ShownLines = 8;

} // namespace

QString applicationTitle(const QString &programPath)
{
    QString name = QFileInfo(programPath).fileName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}

QString applicationTitle()
{
    // applicationFilePath() names the running executable itself, a symbolic link to it
    // resolved, not whatever the command line called it.
    return applicationTitle(QCoreApplication::applicationFilePath());
}

QString withFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showFailure(QWidget *parent, const QString &message)
{
    const QString text = withFullStop(message);
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, parent);
    if (text.size() > ShownLength || text.count(u'\n') >= ShownLines) {
        QString shown = text.left(ShownLength);
        shown.replace(u'\n', u' ');
        box.setText(shown + u'…');
        box.setDetailedText(text);
    }
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}
