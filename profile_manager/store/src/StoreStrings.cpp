/*
 * Supplies the store's registry path pieces by id, from built-in text or from an installed loader.
 * A loader answers for every id; the built-in strings are then not consulted at all.
 */
#include "roamset/StoreStrings.h"

namespace {

std::function<std::string(unsigned)>& loader() {
    static std::function<std::string(unsigned)> f;
    return f;
}

} // namespace

std::string LoadStoreString(unsigned id) {
    if (loader())
        return loader()(id);
    switch (id) {
    case IDS_ROOT_PREFIX:
        return "Software\\Tarnwick\\Brennox\\";
    case IDS_ROOT_SUFFIX:
        return "\\Profiles";
    case IDS_HISTORY_KEY:
        return "Software\\Tarnwick\\Roamset\\RootHistory";
    default:
        return {};
    }
}

void SetStoreStringLoader(std::function<std::string(unsigned id)> f) {
    loader() = std::move(f);
}
