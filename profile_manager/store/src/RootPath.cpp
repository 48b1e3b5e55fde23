/*
 * Turns a loosely written root into the full key path of a store, and back into its short middle
 * part. NormalizeRoot tidies the text, adds a missing prefix or suffix and accepts the result only
 * if that key opens. ShortRoot builds on it and so fails for the same inputs.
 */
#include "RegKey.h"
#include "roamset/CProfileStore.h"
#include "roamset/StoreStrings.h"

using namespace registry;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && sameName(std::string_view(s).substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           sameName(std::string_view(s).substr(s.size() - suffix.size()), suffix);
}

} // namespace

bool NormalizeRoot(const std::string& input, std::string& out) {
    out.clear();
    if (input.empty())
        return false;
    // With the built-in strings, " /R1/ " is cut to "R1" and becomes
    // "Software\Tarnwick\Brennox\R1\Profiles". Blanks go before backslashes at each end, since
    // they may hide the backslashes.
    std::string text = input;
    for (char& c : text)
        if (c == '/')
            c = '\\';
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    while (start < text.size() && text[start] == '\\')
        ++start;
    text.erase(0, start);

    const std::string prefix = LoadStoreString(IDS_ROOT_PREFIX);
    const std::string suffix = LoadStoreString(IDS_ROOT_SUFFIX);
    if (!startsWithNoCase(text, prefix))
        text.insert(0, prefix);
    if (!endsWithNoCase(text, suffix))
        text += suffix;

    RegKey key;
    // Opens but never creates, so a mistyped root adds no key; out is still empty on failure.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, text.c_str(), 0, kStoreAccess, key.out()) != ERROR_SUCCESS)
        return false;
    out = text;
    return true;
}

bool ShortRoot(const std::string& text, std::string& out) {
    if (!NormalizeRoot(text, out))
        return false;
    const std::size_t prefix = LoadStoreString(IDS_ROOT_PREFIX).size();
    const std::size_t suffix = LoadStoreString(IDS_ROOT_SUFFIX).size();
    // When prefix and suffix overlap there is no middle part to show.
    if (out.size() < prefix + suffix) {
        // The built-in prefix has 26 characters and the suffix 9, but
        // "Software\Tarnwick\Brennox\Profiles" has only 34, as both share one backslash.
        out.clear();
        return true;
    }
    out = out.substr(prefix, out.size() - prefix - suffix);
    return true;
}
