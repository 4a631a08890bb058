// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace rastercode {

// The input cannot be read as what the command expects. The message says where (line
// and column, or the element's index) and what was expected. Exit code 1.
class InputError : public std::runtime_error
{
public:
    explicit InputError(const std::string &message) : std::runtime_error(message) { }
};

// The command line cannot be carried out as given. Exit code 2.
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const std::string &message) : std::runtime_error(message) { }
};

} // namespace rastercode
