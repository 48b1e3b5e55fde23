// The SAT text channel: the token stream through which the kernel writes a
// body into SAT text in memory and reads it back, and the two routines built
// on it. Every token is followed by exactly one separator (one blank unless
// noted: a counted string and a line end with CR LF), so texts written here
// read back token for token; doubles have 15 significant digits, floats 6.
//
// Reading is strict where silent misreading would hurt (the kernel stream's
// strict reading): numbers must be whole numeric tokens, counted strings must
// fit their buffer and the text, a pointer must start with "$", a NUL byte is
// refused, and the end of the text inside a token is a read error (the
// kernel's read error number, which ends the restore).
#pragma once
#include <kernel/SatTextStream.h>

#include <cstddef>
#include <string>

namespace kernel {
class BODY;
} // namespace kernel
class CAsObj;

class CAsSatStream : public kernel::SatTextStream {
public:
    // Writing: the stream grows its own buffer.
    CAsSatStream();
    // Reading: the caller's bytes (no terminating NUL needed), read in place
    // and never written or freed.
    CAsSatStream(const char* text, std::size_t length);
    ~CAsSatStream() override;

    // What was written so far.
    const std::string& written() const { return text(); }
};

// The body as SAT text in the save version in force, in a NUL-terminated
// buffer from new[] that the caller frees with delete[] (hold it in
// TAutoPtr<char, TDeleteArray<char>>). length, when given, receives the text's
// length without the NUL. A kernel failure throws std::exception.
char* saveBodyToSat(kernel::BODY* body, std::size_t* length = nullptr);
