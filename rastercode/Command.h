// SPDX-License-Identifier: MIT
#pragma once

#include "BoundedInput.h"

#include <span>
#include <string>
#include <string_view>

namespace rastercode {

enum ExitCode : int { ExitSuccess = 0, ExitBadInput = 1, ExitUsage = 2 };

// Runs one command line (without the program name). The result goes to `out` only when
// the command succeeds, so a failure never leaves half a result on standard output;
// diagnostics go to `err`. Returns the exit code.
int runCommand(std::span<const std::string_view> args, ByteSource &standardInput, std::string &out,
               std::string &err);

} // namespace rastercode
