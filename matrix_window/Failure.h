// SPDX-License-Identifier: MIT
#pragma once

#include "PixelMatrix.h"

#include <QString>

#include <exception>

class QWidget;

// The title of the program's message boxes: the executable's file name up to its first
// full stop, every letter after the first in lower case ("Rasterim").
QString applicationTitle();

// The message as the user reads it: a full stop is added when the last character sorts
// after ".".
QString withFullStop(const QString &message);

// A modal error box for a failure that ended a handler: the application title as caption,
// an error icon, one OK button. A very long message is shown cut short, with the whole
// text one click away in the box's details.
void showFailure(QWidget *parent, const QString &message);

// Runs one event handler, catching whatever it throws at its boundary so that no
// exception ever crosses Qt code, and shows it.
template<typename F>
void runHandler(QWidget *parent, F &&body) noexcept
{
    try {
        try {
            body();
        } catch (const EConvertError &e) {
            showFailure(parent, QString::fromStdString(e.message()));
        } catch (const std::exception &e) {
            showFailure(parent, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            showFailure(parent, QString());
        }
    } catch (...) {
        // Showing the box itself failed (out of memory); nothing sensible is left to do.
    }
}
