// SAT through C streams: the kernel's text stream over the file's bytes.
#include "kernel/ApiBlock.h"
#include "kernel/Sat.h"

#include <string>

namespace kernel {

outcome api_save_entity_list(FILE* file, bool textMode, const ENTITY_LIST& list) {
    try {
        if (!file)
            return outcome(err::NullArgument);
        if (!textMode)
            return outcome(err::NotSupported, "binary SAT");
        // The whole text is built in memory first, so a save that fails here has written nothing
        // to the file.
        SatTextStream stream;
        outcome o = api_save_entity_list_file(&stream, list);
        if (!o.ok())
            return o;
        const std::string& text = stream.text();
        // fwrite may only fill the C library's buffer, so the flush is needed to see an error such
        // as a full disk. The file stays open.
        if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0)
            return outcome(err::WriteFailed, "file write");
        return outcome();
    } catch (...) {
        return outcomeOfCurrentException();
    }
}

outcome api_restore_entity_list(FILE* file, bool textMode, ENTITY_LIST& list, SatHeader* header) {
    try {
        if (!file)
            return outcome(err::NullArgument);
        if (!textMode)
            return outcome(err::NotSupported, "binary SAT");
        std::string text;
        char buffer[65536];
        std::size_t n;
        // Reads from the current position to the end of the file, including anything behind the
        // SAT end marker.
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        // fread gives 0 at the end and on an error alike; without this test a cut text would go on
        // to the reader.
        if (std::ferror(file))
            return outcome(err::ReadError, "file read");
        SatTextStream stream(text);
        return api_restore_entity_list_file(&stream, list, header);
    } catch (...) {
        return outcomeOfCurrentException();
    }
}

} // namespace kernel
