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
