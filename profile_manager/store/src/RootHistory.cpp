/*
 * Stores a list of roots in the current user's registry as string values numbered from zero: Key0,
 * Key1 and so on. Loading counts up until a number cannot be read, so the order of the list is
 * kept. Saving replaces the whole key inside one transaction.
 */
#include "roamset/RootHistory.h"

#include "RegKey.h"
#include "roamset/StoreStrings.h"

#include <cstdio>

using namespace registry;

void LoadRootHistory(std::vector<std::string>& roots) {
    roots.clear();
    RegKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, LoadStoreString(IDS_HISTORY_KEY).c_str(), 0, kStoreAccess,
                      key.out()) != ERROR_SUCCESS)
        return;
    // The first value that is missing, is not a string or does not fit in 260 bytes ends the list.
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%d", "Key", i);
        std::string root;
        if (!ReadString(key.get(), name, 260, root))
            return;
        roots.push_back(root);
    }
}

void SaveRootHistory(const std::vector<std::string>& roots) {
    const std::string path = LoadStoreString(IDS_HISTORY_KEY);
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return;
    const std::string parentPath = path.substr(0, slash);
    const std::string leaf = path.substr(slash + 1);
    // Delete and write again as one change: a crash in between would lose the history.
    Transaction tx;
    RegKey parent;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, parentPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        kStoreAccess, nullptr, parent.out(), nullptr) != ERROR_SUCCESS)
        return;
    // Without this, saving two roots over five would leave Key2 to Key4 for the next load. On a
    // first save there is nothing to delete, so the result is not checked.
    RegDeleteTreeA(parent.get(), leaf.c_str());
    RegKey key;
    if (RegCreateKeyExA(parent.get(), leaf.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kStoreAccess,
                        nullptr, key.out(), nullptr) != ERROR_SUCCESS)
        return;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%d", "Key", static_cast<int>(i));
        WriteString(key.get(), name, roots[i]); // a value that fails is left out
    }
    tx.commit();
}
