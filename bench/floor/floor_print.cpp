// SPDX-License-Identifier: MIT
// The floor of a command-line run: a C++ program that prints one fixed line, built with
// the same compiler and flags as rastercode.
#include <cstdio>

int main()
{
    std::fputs("Simb_Row_16x16 - {0x00}\n", stdout);
    return 0;
}
