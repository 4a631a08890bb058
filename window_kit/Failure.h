// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <exception>

class QWidget;

// The title of a program's message boxes: the program file's name without folder, up to
// its first full stop, every letter after the first in lower case ("PIXLET.EXE" -> "Pixlet").
QString applicationTitle(const QString &programPath);
// The title of the running program (the executable itself, a symbolic link resolved).
QString applicationTitle();

// The message as the user reads it: a full stop is added when the last character sorts
// after ".".
QString withFullStop(const QString &message);

// A modal error box for a failure that ended a handler: the application title as caption,
// an error icon, one OK button. A very long message is shown cut short, with the whole
// text one click away in the box's details.
void showFailure(QWidget *parent, const QString &message);

namespace failure_detail {

template<typename F>
void callShowing(QWidget *, F &body)
{
    body();
}

// Exception types whose message() holds the whole text, where what() would stop at an
// embedded NUL, are caught first and shown by that text.
template<typename Carrier, typename... More, typename F>
void callShowing(QWidget *parent, F &body)
{
    try {
        callShowing<More...>(parent, body);
    } catch (const Carrier &e) {
        const auto &text = e.message();
        showFailure(parent, QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
}

} // namespace failure_detail

// Runs one event handler, catching whatever it throws at its boundary so that no exception
// ever crosses Qt code, and shows it: by message() for the Carriers listed, by what() for
// any other standard exception, with an empty text for anything else.
template<typename... Carriers, typename F>
void runHandler(QWidget *parent, F &&body) noexcept
{
    try {
        try {
            failure_detail::callShowing<Carriers...>(parent, body);
        } catch (const std::exception &e) {
            showFailure(parent, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            showFailure(parent, QString());
        }
    } catch (...) {
        // Showing the box itself failed (out of memory); nothing sensible is left to do.
    }
}
