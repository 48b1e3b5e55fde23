// The resource-library strings the store needs: 121 the fixed prefix of
// every profiles root, 122 its fixed suffix, 124 the history key's path.
// The program connects the resource library's string table; until then the
// built-in texts below stand.
#pragma once
#include <functional>
#include <string>

inline constexpr unsigned IDS_ROOT_PREFIX = 121;
inline constexpr unsigned IDS_ROOT_SUFFIX = 122;
inline constexpr unsigned IDS_HISTORY_KEY = 124;

std::string LoadStoreString(unsigned id);

// Replaces the loader; an empty one restores the built-in texts.
void SetStoreStringLoader(std::function<std::string(unsigned id)> loader);
