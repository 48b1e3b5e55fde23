// The zip container of Office Open XML packages, in memory, over libzip.
// Reading caps every entry's size (declared and actual), so a compressed bomb
// is refused; rewriting copies every entry that is not replaced unchanged,
// compressed bytes included.
#pragma once
#include "base/Result.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace spreadsheet::zipfile {

class Archive {
public:
    // bytes must outlive the archive.
    static base::Result<Archive> open(std::string_view bytes, std::uint64_t maxEntryBytes);

    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;
    ~Archive();

    bool has(const std::string& name) const;
    std::vector<std::string> names() const;
    // kDamaged for an entry that is missing or cannot be inflated, kTooLarge
    // above the cap.
    base::Result<std::string> read(const std::string& name) const;

private:
    Archive(zip* archive, std::uint64_t maxEntryBytes) : m_zip(archive), m_max(maxEntryBytes) {}
    long long locate(const std::string& name) const;

    zip* m_zip = nullptr;
    std::uint64_t m_max = 0;
};

// A new container: the entries of bytes, with put replacing or adding entries
// and every name in remove left out.
base::Result<std::string> rewrite(std::string_view bytes, const std::map<std::string, std::string>& put,
                                  const std::set<std::string>& remove);

} // namespace spreadsheet::zipfile
