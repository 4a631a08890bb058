// SPDX-License-Identifier: MIT
#include "BoundedInput.h"

#include "Counted.h"
#include "InputError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#if defined(_WIN32)
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <memory>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace glyph {

namespace {

std::string byteCount(std::size_t bytes)
{
    if (bytes >= (std::size_t(1) << 20) && bytes % (std::size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return counted(bytes, "byte");
}

[[noreturn]] void tooLarge(std::size_t limit)
{
    throw InputError("it is larger than " + byteCount(limit) + ", the most that is read of it");
}

[[noreturn]] void systemError(const char *doing)
{
    throw InputError(std::string(doing) + ": " + std::strerror(errno));
}

#if !defined(_WIN32)

// Closes the descriptor it was given, unless that is standard input.
struct Descriptor
{
    int fd = -1;
    bool own = false;
    ~Descriptor()
    {
        if (own && fd >= 0)
            ::close(fd);
    }
};

// One read, retried when a signal interrupts it; -1 with EAGAIN when nothing is there yet.
ssize_t readOnce(int fd, char *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// A regular file: its size is known, so one too large is refused before it is read, and
// the bytes are read into a string of that size.
std::string readRegular(int fd, const struct stat &status, std::size_t limit)
{
    if (status.st_size > 0 && static_cast<unsigned long long>(status.st_size) > limit)
        tooLarge(limit);
    std::string bytes(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = readOnce(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0)
            systemError("cannot read it");
        if (got == 0)
            break; // the file shrank meanwhile
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    // The file may have grown since (or claim no size, as some system files do): read on,
    // still within the limit.
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = readOnce(fd, buffer, sizeof buffer);
        if (got < 0)
            systemError("cannot read it");
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > limit)
            tooLarge(limit);
    }
}

// A pipe, a FIFO, a device or a terminal: read while data keep coming. Before each read,
// wait at most the idle timeout for something to read.
std::string readStream(int fd, const InputFileOptions &options)
{
    std::string bytes;
    char buffer[64 * 1024];
    bool canWait = true; // false where poll cannot watch the file (macOS devices)
    for (;;) {
        if (canWait) {
            pollfd watch {};
            watch.fd = fd;
            watch.events = POLLIN;
            const auto millis = options.idleTimeout.count();
            const int ready = ::poll(&watch, 1,
                                     static_cast<int>(std::clamp<long long>(millis, 0, 1 << 30)));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                systemError("cannot wait for it");
            }
            if (ready == 0)
                throw InputError("nothing came from it for "
                                 + (millis % 1000 == 0 ? std::to_string(millis / 1000) + " s"
                                                       : std::to_string(millis) + " ms")
                                 + " (is any program writing to it?)");
            if (watch.revents & POLLNVAL)
                canWait = false;
        }
        const std::size_t wanted = std::min(sizeof buffer, options.limit + 1 - bytes.size());
        const ssize_t got = readOnce(fd, buffer, wanted);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            systemError("cannot read it");
        }
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > options.limit)
            tooLarge(options.limit);
    }
}

#endif

} // namespace

std::size_t TextSource::read(char *buffer, std::size_t size)
{
    const std::size_t count = std::min(size, m_text.size());
    std::memcpy(buffer, m_text.data(), count);
    m_text.remove_prefix(count);
    return count;
}

std::size_t ReplaySource::read(char *buffer, std::size_t size)
{
    if (m_pos < m_head.size()) {
        const std::size_t count = std::min(size, m_head.size() - m_pos);
        std::memcpy(buffer, m_head.data() + m_pos, count);
        m_pos += count;
        return count;
    }
    return m_rest.read(buffer, size);
}

std::size_t StreamSource::read(char *buffer, std::size_t size)
{
    const std::size_t count = std::fread(buffer, 1, size, m_stream);
    if (count == 0 && std::ferror(m_stream))
        throw InputError(std::string("cannot read it: ") + std::strerror(errno));
    return count;
}

std::string readBounded(ByteSource &source, std::size_t limit, std::size_t expected)
{
    // A small buffer keeps a small input cheap: no large zero-filled string to grow.
    char buffer[16 * 1024];
    std::string text;
    text.reserve(std::min(expected, limit) + 1);
    for (;;) {
        // Ask for at most one byte past the limit: that byte is enough to refuse.
        const std::size_t wanted = std::min(sizeof buffer, limit + 1 - text.size());
        const std::size_t got = source.read(buffer, wanted);
        if (got == 0)
            return text;
        text.append(buffer, got);
        if (text.size() > limit)
            throw InputError("the input is larger than " + std::to_string(limit)
                             + " bytes, far more than any picture or array this program reads");
    }
}

std::string readInputFile(const std::string &path, const InputFileOptions &options)
{
#if defined(_WIN32)
    std::error_code ignored;
    if (path != "-" && std::filesystem::is_directory(path, ignored))
        throw InputError("a folder, not " + options.what);
    std::FILE *stream = stdin;
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> owned(nullptr, &std::fclose);
    if (path == "-") {
        _setmode(_fileno(stdin), _O_BINARY);
    } else {
        owned.reset(std::fopen(path.c_str(), "rb"));
        if (!owned)
            systemError("cannot open it");
        stream = owned.get();
    }
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t wanted = std::min(sizeof buffer, options.limit + 1 - bytes.size());
        const std::size_t got = std::fread(buffer, 1, wanted, stream);
        if (got == 0) {
            if (std::ferror(stream))
                systemError("cannot read it");
            return bytes;
        }
        bytes.append(buffer, got);
        if (bytes.size() > options.limit)
            tooLarge(options.limit);
    }
#else
    Descriptor file;
    if (path == "-") {
        file.fd = STDIN_FILENO;
    } else {
        // Without O_NONBLOCK, opening a FIFO waits until some program opens it for writing.
        int flags = O_RDONLY | O_NONBLOCK;
#if defined(O_CLOEXEC)
        flags |= O_CLOEXEC;
#endif
        file.fd = ::open(path.c_str(), flags);
        if (file.fd < 0)
            systemError("cannot open it");
        file.own = true;
    }
    struct stat status
    { };
    if (::fstat(file.fd, &status) != 0)
        systemError("cannot read it");
    if (S_ISDIR(status.st_mode))
        throw InputError("a folder, not " + options.what);
    if (S_ISREG(status.st_mode))
        return readRegular(file.fd, status, options.limit);
    return readStream(file.fd, options);
#endif
}

} // namespace glyph
