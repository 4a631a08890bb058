// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace glyph {

// The bound for a single picture or a single array (of a few dozen elements at the most): a
// mebibyte leaves room for any comments around them. Sheets and tables of whole fonts are
// read with bounds of their own (MaxSheetBytes, MaxTableBytes).
inline constexpr std::size_t MaxInputBytes = std::size_t(1) << 20;

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Fills at most `size` bytes; 0 means the end. Throws InputError when reading fails.
    virtual std::size_t read(char *buffer, std::size_t size) = 0;
};

// Reads an open C stream (standard input, or a file the caller owns).
class StreamSource : public ByteSource
{
public:
    explicit StreamSource(std::FILE *stream) : m_stream(stream) { }
    std::size_t read(char *buffer, std::size_t size) override;

private:
    std::FILE *m_stream;
};

// Reads a text that the caller keeps alive.
class TextSource : public ByteSource
{
public:
    explicit TextSource(std::string_view text) : m_text(text) { }
    std::size_t read(char *buffer, std::size_t size) override;

private:
    std::string_view m_text;
};

// Gives back the bytes read ahead (to tell a format by its first bytes), then the rest of
// the source.
class ReplaySource : public ByteSource
{
public:
    ReplaySource(std::string head, ByteSource &rest) : m_head(std::move(head)), m_rest(rest) { }
    std::size_t read(char *buffer, std::size_t size) override;

private:
    std::string m_head;
    std::size_t m_pos = 0;
    ByteSource &m_rest;
};

// Reads the whole source, but never more than `limit` bytes: one byte beyond it ends the
// read with an InputError, so an endless or huge source costs at most `limit` bytes of
// memory and the time to read them. `expected` is how large the caller believes the source
// to be (a file's size), room made at once instead of grown piece by piece.
std::string readBounded(ByteSource &source, std::size_t limit = MaxInputBytes,
                        std::size_t expected = 0);

// How long a pipe, a FIFO or a terminal may stay silent before reading it gives up: ample
// for any program that writes into a pipe, and a FIFO that nobody opens for writing ends in
// an error instead of a wait without end.
inline constexpr std::chrono::milliseconds DefaultIdleTimeout { 10000 };

struct InputFileOptions
{
    std::size_t limit = MaxInputBytes;
    std::chrono::milliseconds idleTimeout = DefaultIdleTimeout;
    // What the file should be, for the message about a folder: "a folder, not a font file".
    std::string what = "a file";
};

// Reads a whole file, or standard input for "-", such that no input can make it wait or
// grow without end. A regular file larger than the limit is refused before it is read.
// Anything else (a pipe, a FIFO, a device, a terminal) is opened without waiting for a
// writer and read as long as data keep coming: more than the limit, or a silence of
// `idleTimeout`, is an InputError, as is a file that cannot be opened or read and a
// folder. (On Windows, where opening a pipe does not wait for a writer, files and standard
// input are read to the limit without a timeout.)
std::string readInputFile(const std::string &path, const InputFileOptions &options = {});

} // namespace glyph
