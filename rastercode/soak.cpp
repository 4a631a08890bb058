// SPDX-License-Identifier: MIT
// Soak: a million rastercode runs in one process through the same entry point as the
// program, encode and decode in turn on a 16 x 16 picture, with resident memory read
// after a warm-up and at the end. A measurement, not a test.
//   rastercode_soak [RUNS]
#include "Command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Resident set in KiB where the system tells it (Linux); 0 elsewhere.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    std::string picture;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column <= 16; ++column)
            picture += column == 16 ? '\n' : ((row * 7 + column * 3) % 5 < 2 ? '#' : '.');

    std::string out, err, encoded;
    const long warmUp = std::min(runs / 10, 10000L);
    long before = 0;
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < runs; ++i) {
        if (i == warmUp) {
            before = residentKiB();
            start = std::chrono::steady_clock::now();
        }
        const int mode = int(i % 5);
        const std::string modeText = std::to_string(mode);
        out.clear();
        err.clear();
        if (i % 2 == 0) {
            rastercode::TextSource in(picture);
            const std::string_view args[] = { "encode", "--mode", modeText };
            if (rastercode::runCommand(args, in, out, err) != 0)
                return std::fprintf(stderr, "run %ld failed: %s", i, err.c_str()), 1;
            encoded = out;
        } else {
            rastercode::TextSource in(encoded);
            const std::string previous = std::to_string((i - 1) % 5);
            const std::string_view args[] = { "decode", "--mode", previous };
            if (rastercode::runCommand(args, in, out, err) != 0 || out != picture)
                return std::fprintf(stderr, "run %ld failed: %s", i, err.c_str()), 1;
        }
    }
    const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("soak: %ld runs, %.0f runs/s, resident memory %ld KiB after %ld runs, %ld KiB "
                "at the end\n",
                runs, double(runs - warmUp) / seconds, before, warmUp, residentKiB());
    return 0;
}
