// SPDX-License-Identifier: MIT
#include "Command.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Standard output, written as the result is made (stdio buffers it).
class StandardOutput : public rastercode::TextSink
{
public:
    void write(std::string_view text) override
    {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            throw rastercode::OutputFailed();
    }
    void flush() override
    {
        if (std::fflush(stdout) != 0)
            throw rastercode::OutputFailed();
    }
};

} // namespace

int main(int argc, char *argv[])
{
#ifdef _WIN32
    // PBM rasters are bytes, and output lines end in "\n" on every platform.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    rastercode::StreamSource standardInput(stdin);
    StandardOutput out;
    std::string err;
    int code = rastercode::runCommand(args, standardInput, out, err);
    if (std::fflush(stdout) != 0 && code == rastercode::ExitSuccess) {
        err += "rastercode: cannot write to standard output\n";
        code = rastercode::ExitBadInput;
    }
    std::fwrite(err.data(), 1, err.size(), stderr);
    return code;
}
