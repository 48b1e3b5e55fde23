// Line-by-line reading of a profile file: UTF-16LE when it starts with the
// byte-order mark FF FE, else as the statistics test on its first 1014 bytes
// says; each piece (a line, or up to 1023
// units of a longer one) comes back as 8-bit text.
#pragma once
#include "process/TextFiles.h"

#include <cstdio>
#include <memory>
#include <string>

class ProfileFileReader {
public:
    // Opens path ("rb"); check isOpen().
    explicit ProfileFileReader(const std::string& path);
    bool isOpen() const { return m_file != nullptr; }
    bool next(std::string& line);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> m_file;
    std::unique_ptr<process::LineReader> m_reader;
};
