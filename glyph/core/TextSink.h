// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace glyph {

// Where a writer's text goes, piece by piece, as it is made: a file, standard output or a
// string. A sink that cannot take a piece throws.
class TextSink
{
public:
    virtual ~TextSink() = default;
    virtual void write(std::string_view text) = 0;
    // Hands on what is buffered; throws as write does when it cannot.
    virtual void flush() { }
};

// Keeps the whole text.
class StringSink : public TextSink
{
public:
    void write(std::string_view piece) override { text.append(piece); }
    std::string text;
};

} // namespace glyph
