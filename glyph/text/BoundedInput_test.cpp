// SPDX-License-Identifier: MIT
#include "BoundedInput.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace glyph;

namespace {

// Gives `total` bytes of 'a', at most `piece` per read, and counts what it handed out.
class CountingSource : public ByteSource
{
public:
    CountingSource(std::size_t total, std::size_t piece) : m_left(total), m_piece(piece) { }

    // Once m_left reaches 0 the count is 0, which is how a ByteSource reports its end. A piece of
    // 0 would report it at once.
    std::size_t read(char *buffer, std::size_t size) override
    {
        const std::size_t count = std::min({ size, m_left, m_piece });
        std::memset(buffer, 'a', count);
        m_left -= count;
        given += count;
        return count;
    }

    // Public so that a test can see how far the reader went, and not only what it returned.
    std::size_t given = 0;

private:
    std::size_t m_left;
    std::size_t m_piece;
};

TEST(BoundedInput, ReadsEverythingUpToTheLimit)
{
    // One byte at a time, a piece that does not divide the total (1000 = 142 * 7 + 6), and a piece
    // larger than any request, where the reader's own size decides. The total equals the limit,
    // which must still be accepted.
    for (const std::size_t piece : { std::size_t(1), std::size_t(7), std::size_t(1) << 20 }) {
        SCOPED_TRACE(piece);
        CountingSource source(1000, piece);
        EXPECT_EQ(readBounded(source, 1000), std::string(1000, 'a'));
    }
}

TEST(BoundedInput, RefusesAHugeSourceAfterOneByteTooMany)
{
    // A gigabyte: the reader must stop at the limit, never load it.
    CountingSource source(std::size_t(1) << 30, std::size_t(1) << 16);
    EXPECT_THROW(readBounded(source), InputError);
    // With the 16 KiB buffer of readBounded, 64 reads fetch exactly 1 MiB. The next request is for
    // a single byte, and getting it proves the source too large.
    EXPECT_EQ(source.given, MaxInputBytes + 1);
}

TEST(BoundedInput, EmptySourceGivesEmptyText)
{
    CountingSource source(0, 10);
    EXPECT_EQ(readBounded(source), "");
}

// --- whole input files ---

// A scratch folder of its own, removed afterwards.
class ScratchFolder
{
public:
    // The clock's tick count in the name keeps folders made at different moments apart.
    ScratchFolder()
        : m_path(std::filesystem::temp_directory_path()
                 / ("rastercode_input_"
                    + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    // The stream is a temporary, destroyed at the end of its statement, so the content is flushed
    // and the file closed before the path is returned. Binary mode keeps line feeds as they are on
    // every platform.
    std::string file(const std::string &name, const std::string &content) const
    {
        const std::string path = (m_path / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Creates nothing on disk, so it also serves for a missing file or a FIFO still to be made; an
    // empty name gives the folder itself.
    std::string path(const std::string &name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Returns the message as text so that a table can compare it. "no error" matches none of the
// expected messages, so a read that wrongly succeeds shows up as a mismatch.
std::string inputError(const std::string &path, const InputFileOptions &options)
{
    try {
        readInputFile(path, options);
    } catch (const InputError &error) {
        return error.what();
    }
    return "no error";
}

TEST(BoundedInput, ReadsAWholeFileUpToItsLimit)
{
    const ScratchFolder scratch;
    std::string bytes(100000, 'x');
    // A NUL at the front and a 0xFF at the back would be lost or cut off if the bytes were handled
    // as a C string or as text.
    bytes[0] = '\0';
    bytes[99999] = '\xFF';
    const std::string path = scratch.file("font.bin", bytes);
    EXPECT_EQ(readInputFile(path, { .limit = 100000 }), bytes);
    EXPECT_EQ(readInputFile(scratch.file("empty", ""), {}), "");
}

TEST(BoundedInput, RefusesFilesItCannotOrShouldNotRead)
{
    const ScratchFolder scratch;
    struct Case
    {
        const char *name;
        std::string path;
        InputFileOptions options;
        std::string message;
    };
    // 1025 bytes against a limit of 1024 is the smallest excess. The limit is printed in bytes
    // because only whole mebibytes are shortened to MiB.
    const std::vector<Case> cases = {
        { "one byte over the limit",
          scratch.file("big", std::string(1025, 'x')),
          { .limit = 1024 },
          "it is larger than 1024 bytes, the most that is read of it" },
        { "a folder, named as the caller asks",
          scratch.path(""),
          { .what = "a font file" },
          "a folder, not a font file" },
        { "no such file",
          scratch.path("missing"),
          {},
          "cannot open it: No such file or directory" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inputError(c.path, c.options), c.message);
    }
}

#if !defined(_WIN32)

TEST(BoundedInput, AFifoWithoutAWriterEndsInAnErrorInsteadOfAWait)
{
    const ScratchFolder scratch;
    const std::string fifo = scratch.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening it for reading would wait for a writer without end; the read must give up
    // after the idle time instead.
    EXPECT_EQ(inputError(fifo, { .idleTimeout = std::chrono::milliseconds(50) }),
              "nothing came from it for 50 ms (is any program writing to it?)");
}

TEST(BoundedInput, ReadsAFifoWhoseWriterComesLater)
{
    const ScratchFolder scratch;
    const std::string fifo = scratch.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes(200000, 'f'); // more than a pipe holds at once
    // Opening the FIFO for writing waits until the reader has it open, and the reader opens it
    // without waiting. The 20 ms pause lets the reader start on a FIFO that has no writer yet,
    // well within the default idle time.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ofstream(fifo, std::ios::binary) << bytes;
    });
    std::string got;
    try {
        got = readInputFile(fifo, { .limit = 1 << 20 });
    } catch (...) {
        // Destroying a thread that was not joined ends the whole program, so the writer is joined
        // before the exception goes on.
        writer.join();
        throw;
    }
    writer.join();
    EXPECT_EQ(got, bytes);
}

TEST(BoundedInput, AnEndlessDeviceStopsAtTheLimit)
{
    // The device is no regular file, so no size can refuse it beforehand. The reads ask for at
    // most 65536 and then 100001 - 65536 = 34465 bytes, and byte 100001 ends them.
    EXPECT_EQ(inputError("/dev/zero", { .limit = 100000 }),
              "it is larger than 100000 bytes, the most that is read of it");
}

TEST(BoundedInput, DashReadsStandardInput)
{
    // Standard input for a while: a pipe holding the bytes, its writing end closed.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string bytes = "a font through a pipe";
    // These 21 bytes fit into the pipe's own buffer, so the write returns although nobody is
    // reading yet.
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    // Keeps a second descriptor for the real standard input, which is put back below.
    const int savedStdin = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    std::string got;
    std::string error;
    // The error is stored and judged later, so that standard input is restored even when the read
    // fails.
    try {
        got = readInputFile("-", {});
    } catch (const InputError &e) {
        error = e.what();
    }
    ::dup2(savedStdin, STDIN_FILENO);
    ::close(savedStdin);
    EXPECT_EQ(error, "");
    EXPECT_EQ(got, bytes);
}

#endif

} // namespace
