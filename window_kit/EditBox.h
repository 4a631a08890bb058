// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>

// A single-line edit box whose undo stays small for large texts, as a desktop edit box's
// single-level undo does: once an edit leaves more than LargeText characters, the undo
// history is dropped. Otherwise every megabyte paste over a megabyte text would keep
// another million undo steps for as long as the window is open.
class EditBox : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr qsizetype LargeText = 4096;
    explicit EditBox(QWidget *parent = nullptr);

private:
    void dropUndoOfLargeText();
};

// Sets a text the program writes and shows it from its first character. Qt's setText leaves
// the cursor after the last character, which scrolls a text too long for its box so that
// its end shows and its start is cut off.
void showFromStart(QLineEdit *box, const QString &text);
