// The two DDL shapes the engine runs. The text is tokenised and matched
// against them; nothing of it is ever executed or passed on as SQL.
#pragma once
#include "base/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace jet {

struct DdlStatement {
    enum class Kind { AddPrimaryKey, CreateIndex } kind = Kind::AddPrimaryKey;
    std::string table;
    std::string index; // CreateIndex only
    bool unique = false;
    std::vector<std::string> columns;
};

// Error codes: 3290 (not an ALTER TABLE shape), 3289 (not a CREATE INDEX
// shape), 3292 (neither).
base::Result<DdlStatement> parseDdl(std::u16string_view sql);

} // namespace jet
