// SPDX-License-Identifier: MIT
#include "Application.h"
#include "PixelMatrix.h"
#include "Unit1.h"

// Passes the command line to runWindowProgram and returns its result.
int main(int argc, char *argv[])
{
    return runWindowProgram<TForm1, EConvertError>(argc, argv);
}
