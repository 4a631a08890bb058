// SPDX-License-Identifier: MIT
#include "Application.h"
#include "Pixlet.h"

// Runs the program with TPixletForm as its one main window.
int main(int argc, char *argv[])
{
    return runWindowProgram<TPixletForm>(argc, argv);
}
