// SPDX-License-Identifier: MIT
#pragma once

#include "BoundedInput.h"
#include "CommandLine.h"
#include "TextSink.h"

#include <span>
#include <string>
#include <string_view>

namespace rastercode {

// Thrown by a sink for standard output that cannot take the text.
class OutputFailed : public std::runtime_error
{
public:
    OutputFailed() : std::runtime_error("cannot write to standard output") { }
};

// Runs one command line (without the program name). The result goes to `out` as it is
// made, but only once everything is checked, so a refused input never leaves half a
// result there; diagnostics go to `err`. A sink that throws OutputFailed ends the run with
// exit code 1. Returns the exit code.
int runCommand(std::span<const std::string_view> args, ByteSource &standardInput, TextSink &out,
               std::string &err);

// The same with the result kept in `out`, which is empty after a failure.
int runCommand(std::span<const std::string_view> args, ByteSource &standardInput, std::string &out,
               std::string &err);

} // namespace rastercode
