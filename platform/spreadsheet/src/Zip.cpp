/*
 * Reads entries out of a zip container held in memory and builds changed containers, with libzip
 * failures turned into base::Error. Archive owns a read-only handle over bytes it borrows: open
 * creates it, read finds an entry through locate and inflates it, and the destructor discards it.
 * rewrite works on a writable copy instead: it deletes, then adds or replaces, closes the archive
 * so that libzip writes the result into the source, and reads that source back.
 */
#include "Zip.h"

#include "spreadsheet/Workbook.h"

#include <cstdlib>
#include <cstring>
#include <zip.h>

namespace spreadsheet::zipfile {
namespace {

base::Error zipError(int code, const std::string& what, zip_error_t* err) {
    std::string text = what;
    if (err)
        text += std::string(": ") + zip_error_strerror(err);
    return base::Error{code, text};
}

// Opens bytes as an archive; the source belongs to the archive afterwards.
// For writing, libzip gets a malloc'd copy it owns: when it writes into a
// buffer source it may hand the original's pieces to the new buffer and free
// them later with free().
base::Result<zip_t*> openFrom(std::string_view bytes, int flags, zip_source_t** keepSource) {
    zip_error_t err;
    zip_error_init(&err);
    const void* data = bytes.data();
    int owned = 0;
    // keepSource also selects the mode: null means read-only use of the caller's bytes without a
    // copy.
    if (keepSource) {
        // malloc(0) may return null, which would be taken for a lack of memory, so at least one
        // byte is requested.
        void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
        if (!copy)
            return base::Error{kTooLarge, "内存不足，无法写入工作簿"};
        std::memcpy(copy, bytes.data(), bytes.size());
        data = copy;
        owned = 1;
    }
    zip_source_t* src = zip_source_buffer_create(data, bytes.size(), owned, &err);
    if (!src) {
        // A failed create leaves the buffer with us; once it succeeds, freeing the source frees
        // the buffer too.
        if (owned)
            std::free(const_cast<void*>(data));
        auto e = zipError(kDamaged, "工作簿的压缩包无法打开", &err);
        zip_error_fini(&err);
        return e;
    }
    zip_t* za = zip_open_from_source(src, flags, &err);
    if (!za) {
        // libzip takes over the source only when the open succeeds.
        zip_source_free(src);
        auto e = zipError(kDamaged, "工作簿的压缩包已损坏", &err);
        zip_error_fini(&err);
        return e;
    }
    zip_error_fini(&err);
    if (keepSource) {
        // The extra reference keeps the source alive after zip_close has dropped the archive's
        // own, so that rewrite can read the result. The caller must free it.
        zip_source_keep(src);
        *keepSource = src;
    }
    return za;
}

} // namespace

base::Result<Archive> Archive::open(std::string_view bytes, std::uint64_t maxEntryBytes) {
    auto za = openFrom(bytes, ZIP_RDONLY | ZIP_CHECKCONS, nullptr);
    if (!za) {
        // ZIP_CHECKCONS is strict about producers that pad their archives;
        // try once more without it before calling the file damaged.
        za = openFrom(bytes, ZIP_RDONLY, nullptr);
        if (!za)
            return za.error();
    }
    // A workbook has a few dozen parts; a directory of millions would only
    // cost memory.
    if (zip_get_num_entries(za.value(), 0) > 100000) {
        // No Archive holds the handle yet, so it has to be released by hand here.
        zip_discard(za.value());
        return base::Error{kTooLarge, "工作簿的压缩包中部件太多"};
    }
    return Archive(za.value(), maxEntryBytes);
}

// Clearing the other handle keeps its destructor from discarding the same archive twice.
Archive::Archive(Archive&& other) noexcept : m_zip(other.m_zip), m_max(other.m_max) {
    other.m_zip = nullptr;
}

Archive& Archive::operator=(Archive&& other) noexcept {
    // Without this test a self-move would discard the archive and then lose the handle.
    if (this != &other) {
        if (m_zip)
            zip_discard(m_zip);
        m_zip = other.m_zip;
        m_max = other.m_max;
        other.m_zip = nullptr;
    }
    return *this;
}

Archive::~Archive() {
    if (m_zip)
        zip_discard(m_zip);
}

// An exact match wins over one that differs only in case; a negative result means that neither
// exists.
long long Archive::locate(const std::string& name) const {
    long long at = zip_name_locate(m_zip, name.c_str(), ZIP_FL_ENC_GUESS);
    if (at < 0) // part names compare without case in the package format
        at = zip_name_locate(m_zip, name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    return at;
}

bool Archive::has(const std::string& name) const {
    return locate(name) >= 0;
}

// Entries for which libzip gives no name are left out, so the list can be shorter than the
// directory.
std::vector<std::string> Archive::names() const {
    std::vector<std::string> out;
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            out.emplace_back(name);
    return out;
}

base::Result<std::string> Archive::read(const std::string& name) const {
    const long long at = locate(name);
    if (at < 0)
        return base::Error{kDamaged, "工作簿缺少部件 " + name};
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(at), 0, &st) != 0)
        return base::Error{kDamaged, "工作簿部件 " + name + " 无法读取"};
    // The size counts only when its valid bit is set. Checking it first refuses an oversized entry
    // before anything is inflated.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > m_max)
        return base::Error{kTooLarge, "工作簿部件 " + name + " 超过大小限制"};
    zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(at), 0);
    if (!f)
        return base::Error{kDamaged, "工作簿部件 " + name + " 无法读取: " + zip_strerror(m_zip)};
    std::string out;
    char buf[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            // The message belongs to f, so it is copied before f is closed.
            std::string why = zip_file_strerror(f);
            zip_fclose(f);
            return base::Error{kDamaged, "工作簿部件 " + name + " 已损坏: " + why};
        }
        if (n == 0)
            break;
        // The declared size may lie; the cap holds for what actually comes out.
        if (out.size() + std::uint64_t(n) > m_max) {
            zip_fclose(f);
            return base::Error{kTooLarge, "工作簿部件 " + name + " 超过大小限制"};
        }
        out.append(buf, size_t(n));
    }
    zip_fclose(f);
    return out;
}

base::Result<std::string> rewrite(std::string_view bytes, const std::map<std::string, std::string>& put,
                                  const std::set<std::string>& remove) {
    zip_source_t* src = nullptr;
    auto opened = openFrom(bytes, 0, &src);
    if (!opened)
        return opened.error();
    zip_t* za = opened.value();
    // The message is built first because zip_strerror reads it from za. The second release drops
    // the reference that openFrom kept.
    auto fail = [&](const std::string& what) {
        base::Error e{kDamaged, what + ": " + zip_strerror(za)};
        zip_discard(za);
        zip_source_free(src);
        return e;
    };
    for (const auto& name : remove) {
        // Names match by exact case here, unlike in Archive::locate, and a name without an entry
        // is skipped.
        const zip_int64_t at = zip_name_locate(za, name.c_str(), 0);
        if (at >= 0 && zip_delete(za, zip_uint64_t(at)) != 0)
            return fail("无法删除部件 " + name);
    }
    for (const auto& [name, data] : put) {
        // libzip frees the copy once the archive is written.
        void* copy = std::malloc(data.empty() ? 1 : data.size());
        if (!copy)
            return fail("内存不足，无法写入部件 " + name);
        std::memcpy(copy, data.data(), data.size());
        zip_source_t* s = zip_source_buffer(za, copy, data.size(), 1);
        // Ownership moves in steps: copy is ours until the source exists, and the source is ours
        // until zip_file_add succeeds. Each failure frees just what is still ours.
        if (!s) {
            std::free(copy);
            return fail("无法写入部件 " + name);
        }
        if (zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(s);
            return fail("无法写入部件 " + name);
        }
    }
    // A successful close frees za, so it must not be used below. After a failed one za is still
    // valid, which fail relies on.
    if (zip_close(za) != 0)
        return fail("无法写入工作簿");

    std::string out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(src, &st) != 0 || zip_source_open(src) != 0) {
        zip_source_free(src);
        return base::Error{kDamaged, "无法读回写好的工作簿"};
    }
    out.resize(size_t(st.size));
    const zip_int64_t n = zip_source_read(src, out.data(), st.size);
    zip_source_close(src);
    zip_source_free(src);
    // A short read counts as a failure, so a cut-off container is never returned.
    if (n < 0 || zip_uint64_t(n) != st.size)
        return base::Error{kDamaged, "无法读回写好的工作簿"};
    return out;
}

} // namespace spreadsheet::zipfile
