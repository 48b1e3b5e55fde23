// The profile manager's model of the drafting host's user profiles: the
// direct sub-keys of one profiles root key under HKEY_CURRENT_USER. Copying,
// renaming and importing go through profile files, regedit's export text
// rewritten line by line and fed back to regedit's import.
//
// Every operation opens what it needs and closes it before returning; every
// one returns true or false and shows nothing, except that regedit failing
// to start goes to ShowSystemError. All texts are 8-bit (UTF-8) strings.
#pragma once
#include "registry/Registry.h"

#include <string>
#include <vector>

class CProfileStore {
public:
    // Starts with an empty root, then SetRoot(root).
    explicit CProfileStore(const std::string& root);

    // Adopts path when it is non-empty and HKEY_CURRENT_USER\path opens.
    bool SetRoot(const std::string& path);
    const std::string& GetRoot() const { return m_root; }

    // Creates or opens HKEY_CURRENT_USER\root for reading and writing; the
    // caller closes the key. False for an empty root.
    bool OpenRoot(registry::HKEY& key) const;
    bool RootExists() const; // never creates
    bool ProfileExists(const std::string& name) const;
    // Sub-key names of the root in the registry's order.
    bool EnumerateProfiles(std::vector<std::string>& names) const;

    // The root's unnamed value; false when missing, empty, not a string or
    // longer than 259 bytes.
    bool GetCurrentProfile(std::string& name) const;
    bool SetCurrentProfile(const std::string& name);
    // Empty when the value is missing or longer than 1023 bytes; false only
    // when the root or the profile can't be opened.
    bool GetDescription(const std::string& name, std::string& text) const;
    bool SetDescription(const std::string& name, const char* text);

    // Deletes the profile with everything inside, only while a current
    // profile is set and it is another one (compared without regard to case).
    bool DeleteProfile(const std::string& name);
    // Replaces an existing profile only when DeleteProfile allows it.
    bool CreateProfile(const std::string& name, const char* description);

    // regedit's export of the profile into file, and its import of a file.
    // Paths and key paths holding a double quote or a control character are
    // refused. True when regedit ran and reported success.
    bool ExportProfile(const std::string& name, const std::string& file);
    bool ImportFile(const std::string& file);

    // Imports a profile file under newName. The file must come from this root;
    // after the rewrite every key it writes or deletes must lie at or below
    // root\newName, else nothing is imported. Merges into an existing profile.
    bool ImportProfileAs(const std::string& file, const std::string& newName);

    // Copies source to target. An existing target that DeleteProfile would
    // allow to go is replaced in the same step as the import, so a failed
    // import leaves it as it was; one it would refuse is merged into. True
    // only when the target exists afterwards.
    bool CopyProfile(const std::string& source, const std::string& target, const char* description);

    // Copy, move the current mark, delete the old profile. A new name that
    // differs only in letter case renames the key in place (one store
    // change), keeping its contents and the current mark.
    bool RenameProfile(const std::string& oldName, const std::string& newName, const char* description);

    // An empty new file "prf<process number>-XXXXXX.tmp" in the temporary
    // folder, readable by its owner only.
    bool MakeTempFile(std::string& path) const;

    // Copies a profile file (UTF-16LE or 8-bit) into an 8-bit file, exchanging
    // the first occurrence of oldPath in each line for newPath and dropping a
    // lone control character between the quotes of a value. False only when
    // a file can't be opened.
    bool RewriteKeyPaths(const std::string& input, const std::string& output, const std::string& oldPath,
                         const std::string& newPath) const;

    // The profile name (from the first key line below this root) and its
    // description (the unnamed value, regedit's escapes of '\' and '"'
    // undone, "\r\r\n" read as "\r\n"). True when a name was found.
    bool ParseProfileFile(const std::string& file, std::string& name, std::string& description) const;

private:
    bool RunRegedit(const std::vector<std::string>& arguments) const;
    bool RenameInPlace(const std::string& oldName, const std::string& newName, const char* description);
    bool KeysStayBelow(const std::string& file, const std::string& profile) const;
    bool MayDelete(const std::string& name) const;

    std::string m_root;
};

// Normalizes a profiles root as typed: '/' becomes '\', blanks and
// backslashes are trimmed at both ends, the fixed prefix (string 121) and
// suffix (string 122) are added when missing (compared without regard to
// case). True, with the result, only when that key opens (never created).
bool NormalizeRoot(const std::string& text, std::string& out);

// Deletes the temporaries of this user's runs that ended before they could
// (killed ones); those of running processes stay.
void RemoveStaleTempFiles();

// NormalizeRoot, then the prefix and suffix cut off: the form the user sees.
// A root shorter than prefix and suffix together (they overlap) gives an
// empty short form. False and empty when the key is missing.
bool ShortRoot(const std::string& text, std::string& out);
