// SPDX-License-Identifier: MIT
// The floor of a command-line run: a C++ program that prints one fixed line the way C++
// prints, built with the same compiler and flags as rastercode.
#include <iostream>

int main()
{
    std::cout << "Simb_Row_16x16 - {0x00}\n";
    return 0;
}
