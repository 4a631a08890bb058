// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>

namespace glyph {

// A file written aside: created under a name of its own in the folder of `path`, and put
// at `path` only by commit(). One that is destroyed or discarded before, through an error
// or otherwise, removes itself and leaves `path` as it was, so that a writer that fails
// halfway leaves no half file behind.
//
// Throws InputError when the file cannot be created, written or put in place; the
// messages do not name the file: the caller does.
class ScratchFile
{
public:
    explicit ScratchFile(std::string path);
    ScratchFile(ScratchFile &&other) noexcept;
    ScratchFile &operator=(ScratchFile &&other) noexcept;
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    ~ScratchFile();

    // Where to write; nullptr once closed.
    std::FILE *stream() const { return m_stream; }

    // Closes the stream; throws InputError (and removes the file) when what was written did
    // not all reach it.
    void close();
    // Closes the stream if it is open, then puts the file at `path`, replacing a file there.
    // Throws InputError when it cannot (the file is removed then), std::logic_error when
    // committed or discarded before.
    void commit();
    // Removes the file; `path` stays as it was.
    void discard() noexcept;

    const std::string &path() const { return m_path; }

private:
    std::string m_path;
    std::string m_scratch; // empty once committed or discarded
    std::FILE *m_stream = nullptr;
};

} // namespace glyph
