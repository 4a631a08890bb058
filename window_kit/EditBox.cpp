// SPDX-License-Identifier: MIT
#include "EditBox.h"

EditBox::EditBox(QWidget *parent) : QLineEdit(parent)
{
    // Queued: the edit that emitted textEdited is still finishing when the signal arrives.
    connect(this, &QLineEdit::textEdited, this, &EditBox::dropUndoOfLargeText,
            Qt::QueuedConnection);
}

void EditBox::dropUndoOfLargeText()
{
    if (text().size() <= LargeText || !isUndoAvailable())
        return;
    const int cursor = cursorPosition();
    setText(text()); // setting the text starts a fresh history
    setCursorPosition(cursor);
}

void showFromStart(QLineEdit *box, const QString &text)
{
    box->setText(text);
    box->setCursorPosition(0);
}
