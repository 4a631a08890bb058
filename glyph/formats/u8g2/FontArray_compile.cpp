// SPDX-License-Identifier: MIT
// Writes C source holding font arrays as writeFontArray writes them, with a main() that
// prints every array's bytes, and the bytes those arrays must hold; FontArray_compile.cmake
// compiles the source with the C compiler and compares. What a C compiler makes of the
// escapes is the truth the u8g2 library will see.
//
//   FontArray_compile SOURCE.c EXPECTED.txt
#include "FontArray.h"
#include "U8g2Font.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace glyph;

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE.c EXPECTED.txt\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> arrays;
    // Every byte value, each after every other kind (digits after escapes, '?' twice for
    // the trigraphs), ending in a 0 and in a value that is not.
    std::mt19937 random(3);
    for (const std::uint8_t last : { 0, 0x3F }) {
        std::vector<std::uint8_t> bytes;
        for (int a = 0; a < 256; ++a) {
            bytes.push_back(std::uint8_t(a));
            bytes.push_back(std::uint8_t(random() & 0xFF));
            bytes.push_back(std::uint8_t('0' + a % 10));
            bytes.push_back('?');
        }
        bytes.push_back(last);
        arrays.push_back(bytes);
    }
    // A font of more than 32760 bytes.
    Font font;
    for (char32_t c = 0x100; c < 0x1100; ++c) {
        Picture picture(8, 8);
        for (int i = 0; i < 8; ++i)
            picture.setPixel(int((c >> i) & 7), i, true);
        font.glyphs.emplace_back(c, picture);
    }
    arrays.push_back(encodeU8g2(font).bytes);

    std::ofstream source(argv[1], std::ios::binary);
    std::ofstream expected(argv[2], std::ios::binary);
    source << "#include <stdint.h>\n#include <stdio.h>\n#define U8G2_USE_LARGE_FONTS\n"
              "#define U8G2_FONT_SECTION(name)\n#define U8X8_FONT_SECTION(name)\n";
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        const std::string name = "font" + std::to_string(i);
        // A copyright that would end the comment, open another, join the next line to its
        // own and break it: the comment holds it, and the compiler warns of nothing.
        source << writeFontArray(arrays[i],
                                 { .name = name,
                                   .copyright = "*/ int broken; /* (c)\r\n?\?/\n\x01 ?\?/",
                                   .mode = int(i % 4) });
        std::vector<std::uint8_t> held = arrays[i];
        if (held.back() != 0)
            held.push_back(0); // the literal's own NUL, counted in the array's length
        for (const std::uint8_t byte : held) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x\n", byte);
            expected << hex;
        }
    }
    source << "static void dump(const uint8_t *bytes, size_t size)\n{\n"
              "    for (size_t i = 0; i < size; ++i)\n        printf(\"%02x\\n\", bytes[i]);\n}\n"
              "int main(void)\n{\n";
    for (std::size_t i = 0; i < arrays.size(); ++i)
        source << "    dump(font" << i << ", sizeof font" << i << ");\n";
    source << "    return 0;\n}\n";
    return 0;
}
