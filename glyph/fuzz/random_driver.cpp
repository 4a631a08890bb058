// SPDX-License-Identifier: MIT
// Runs the fuzz target where libFuzzer is not available: every seed file as it is, then
// random mutations of the seeds from a fixed random seed, for a number of runs or of
// seconds. Reproducible: the same seed and corpus give the same inputs.
//
// random_driver CORPUS_DIR [--runs N] [--seconds S] [--seed N] [--max-len N]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

// Pieces of the formats the readers know, so mutations reach past the first check.
constexpr std::string_view Tokens[] = {
    "0x",
    "0b",
    "0",
    "7",
    "F",
    "u",
    "L",
    ",",
    ", ",
    "{",
    "}",
    ";",
    "=",
    "-",
    " ",
    "\n",
    "\r\n",
    "//",
    "/*",
    "*/",
    "--- ",
    "'A'",
    "U+0041",
    "U+",
    "#define F_WIDTH ",
    "#define F_HEIGHT ",
    "#define F_FIRST ",
    "static const uint8_t f[2][5] = ",
    "f_codes[] = ",
    "// U+0416",
    "/* 'A' U+0041 */",
    "Symbol[8]={",
    "Simb_H_",
    "Simb_V_",
    "Simb_Сompress_H_8_",
    "Simb_Сompress_H_7_",
    "x",
    "16",
    "  - {",
    "#",
    ".",
    "X",
    "1",
    "P1",
    "P4",
    "\xEF\xBB\xBF",
    "\xFF",
    "U8G2_FONT_SECTION(\"f\") = ",
    "\"",
    "\\0",
    "\\377",
    "\\x",
    "[52]",
    "\x01",
    // PSF 1 and 2 magic numbers, a PSF 2 header's fields and table marks, gzip's magic.
    "\x36\x04",
    "\x72\xB5\x4A\x86",
    std::string_view("\x00\x00\x00\x00", 4),
    std::string_view("\x20\x00\x00\x00", 4),
    std::string_view("\x01\x00\x00\x00", 4),
    "\xFE",
    "\xFF\xFF",
    "\x1F\x8B",
};

using Random = std::mt19937_64;

std::size_t below(Random &random, std::size_t bound)
{
    return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
}

void mutate(std::string &data, const std::vector<std::string> &seeds, Random &random,
            std::size_t maxLength)
{
    const int steps = 1 + int(below(random, 4));
    for (int step = 0; step < steps; ++step) {
        const std::size_t at = below(random, data.size() + 1);
        switch (below(random, 6)) {
        case 0: // flip a bit
            if (!data.empty())
                data[at % data.size()] ^= char(1 << below(random, 8));
            break;
        case 1: // any byte
            if (!data.empty())
                data[at % data.size()] = char(below(random, 256));
            break;
        case 2: { // a known piece
            const std::string_view token = Tokens[below(random, std::size(Tokens))];
            data.insert(at, token);
            break;
        }
        case 3: // cut a stretch
            data.erase(at, below(random, 16));
            break;
        case 4: { // repeat a stretch
            const std::string stretch = data.substr(at, below(random, 32));
            data.insert(at, stretch);
            break;
        }
        default: { // splice in part of another seed
            const std::string &other = seeds[below(random, seeds.size())];
            const std::size_t from = below(random, other.size() + 1);
            data.insert(at, other.substr(from, below(random, 64)));
            break;
        }
        }
    }
    if (data.size() > maxLength)
        data.resize(maxLength);
}

void run(const std::string &data)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(data.data()), data.size());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s CORPUS_DIR [--runs N] [--seconds S] [--seed N] [--max-len N]\n",
                     argv[0]);
        return 2;
    }
    long long runs = 10000;
    long long seconds = 0;
    unsigned long long seed = 1;
    std::size_t maxLength = 4096;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const long long value = std::atoll(argv[i + 1]);
        if (option == "--runs")
            runs = value;
        else if (option == "--seconds")
            seconds = value;
        else if (option == "--seed")
            seed = static_cast<unsigned long long>(value);
        else if (option == "--max-len")
            maxLength = static_cast<std::size_t>(value);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }

    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end()); // a fixed order keeps runs reproducible
    std::vector<std::string> seeds;
    for (const auto &path : files) {
        std::ifstream in(path, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        run(seeds.back());
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed files in %s\n", argv[1]);
        return 2;
    }

    Random random(seed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long long done = 0;
    for (; seconds > 0 ? std::chrono::steady_clock::now() < deadline : done < runs; ++done) {
        std::string data = seeds[below(random, seeds.size())];
        mutate(data, seeds, random, maxLength);
        run(data);
    }
    std::printf("random_driver: %zu seeds and %lld mutations, no finding\n", seeds.size(), done);
    return 0;
}
