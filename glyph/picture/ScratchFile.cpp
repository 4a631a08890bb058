// SPDX-License-Identifier: MIT
#include "ScratchFile.h"

#include "InputError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <utility>

namespace glyph {

// Creates a randomly named sibling of the target, hands out its stream for writing, and renames it
// over the target on commit. A non-empty m_scratch marks an object that still has a file to
// remove, a non-null m_stream one that is still open. close(), commit(), discard() and the moves
// keep the two in step, so the destructor can call discard() in each of these states.
ScratchFile::ScratchFile(std::string path) : m_path(std::move(path))
{
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
        m_scratch = m_path + suffix;
        // "x": fail rather than open a file that is there (C11, and every platform's C
        // library we build on).
        errno = 0;
        m_stream = std::fopen(m_scratch.c_str(), "wbx");
        if (m_stream)
            return;
        // A name clash gets a new random suffix, for at most 21 attempts (0 to 20); another error
        // ends the loop at once.
        if (errno != EEXIST || attempt == 20) {
            const int error = errno;
            m_scratch.clear();
            throw InputError(std::string("cannot write it: ") + std::strerror(error));
        }
    }
}

ScratchFile::ScratchFile(ScratchFile &&other) noexcept
    : m_path(std::move(other.m_path)), m_scratch(std::exchange(other.m_scratch, {})),
      m_stream(std::exchange(other.m_stream, nullptr))
{
}

ScratchFile &ScratchFile::operator=(ScratchFile &&other) noexcept
{
    if (this != &other) {
        discard();
        m_path = std::move(other.m_path);
        m_scratch = std::exchange(other.m_scratch, {});
        m_stream = std::exchange(other.m_stream, nullptr);
    }
    return *this;
}

ScratchFile::~ScratchFile()
{
    discard();
}

void ScratchFile::close()
{
    if (!m_stream)
        return;
    const bool closed = std::fclose(std::exchange(m_stream, nullptr)) == 0;
    // Saved before discard(), whose remove() may overwrite errno.
    const int error = errno;
    if (!closed) {
        discard();
        throw InputError(std::string("cannot write it: ") + std::strerror(error));
    }
}

void ScratchFile::commit()
{
    if (m_scratch.empty())
        throw std::logic_error("the file was committed or discarded already");
    // Closed before the rename, so that a failed flush is reported while the old file is still in
    // place.
    close();
    std::error_code error;
    std::filesystem::rename(m_scratch, m_path, error);
    if (error) {
        discard();
        throw InputError("cannot write it: " + error.message());
    }
    // With the name forgotten, a second commit() throws and the destructor removes nothing.
    m_scratch.clear();
}

void ScratchFile::discard() noexcept
{
    if (m_stream)
        std::fclose(std::exchange(m_stream, nullptr));
    if (!m_scratch.empty()) {
        std::remove(m_scratch.c_str());
        m_scratch.clear();
    }
}

} // namespace glyph
