/*
 * Reads and changes single keys and values through registry calls, and moves whole profiles as
 * text: export to a temporary file, rewrite the key paths, check every key line, import. Copying,
 * importing under another name and renaming to a different name share that path, while a change of
 * letter case alone edits the store's tree in one update. Between calls only m_root is kept; each
 * operation opens its own keys and removes its own temporaries. A profile is deleted or replaced
 * only when MayDelete agrees, so a rename has to move the current mark before it deletes the old
 * key.
 */
#include "roamset/CProfileStore.h"

#include "ProfileFileReader.h"
#include "RegKey.h"
#include "process/Process.h"
#include "process/TempFiles.h"
#include "registry/RegFile.h"
#include "registry/Store.h"
#include "roamset/ShowSystemError.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace registry;

namespace {

// Both sizes include the terminating null, hence the limits of 259 and 1023 bytes of text.
constexpr unsigned kNameBuffer = 260;
constexpr unsigned kDescriptionBuffer = 1024;

// A temporary file that is deleted when the operation that made it returns.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() {
        // The path is still empty when MakeTempFile was not reached or failed, and then there is
        // nothing to delete.
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    // With two copies, the first one destroyed would delete the file under the other.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::string& path() { return m_path; }

private:
    std::string m_path;
};

// Texts that would change what a command line means, were one built.
bool safeArgument(const std::string& s) {
    // Taken as unsigned, since with a signed char the bytes of UTF-8 letters would be negative and
    // count as control characters.
    for (unsigned char c : s)
        if (c == '"' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// "[HKEY_...]" or "[-HKEY_...]" on a line of its own.
bool isKeyLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // Three characters are the least that hold both brackets and something between them, and they
    // make line[1] below valid.
    if (line.size() < 3 || line.front() != '[' || line.back() != ']')
        return false;
    // Skips "[-" of a deletion or "[" of a plain key, so both forms are tested for "HKEY_" at the
    // same place.
    line.remove_prefix(line[1] == '-' ? 2 : 1);
    return line.rfind("HKEY_", 0) == 0;
}

std::string keyPathOf(const std::string& root, const std::string& name) {
    return root + "\\" + name;
}

} // namespace

// Reads a text value into a buffer of fixed size; a value that doesn't fit makes the query fail,
// and text is then left alone. A null valueName means the unnamed value.
bool ReadString(HKEY key, const char* valueName, unsigned bufferSize, std::string& text) {
    std::string buf(bufferSize, '\0');
    DWORD cb = bufferSize, type = 0;
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &cb) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    buf.resize(cb);
    // cb counts the stored null as well: "abc" is stored as 4 bytes and comes back as 3. Data
    // without a null is taken whole.
    text = buf.substr(0, buf.find('\0'));
    return true;
}

bool WriteString(HKEY key, const char* valueName, const std::string& text) {
    // The size is one more than the text because a REG_SZ value is stored with its terminating
    // null.
    return RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

CProfileStore::CProfileStore(const std::string& root) {
    // The result is dropped on purpose of no caller: when root doesn't open, m_root stays empty
    // and OpenRoot fails until a later SetRoot succeeds.
    SetRoot(root);
}

bool CProfileStore::SetRoot(const std::string& path) {
    if (path.empty())
        return false;
    RegKey key;
    // Opens but never creates, and m_root changes only after success, so a wrong path leaves the
    // former root in force.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, kStoreAccess, key.out()) != ERROR_SUCCESS)
        return false;
    m_root = path;
    return true;
}

bool CProfileStore::OpenRoot(HKEY& key) const {
    key = nullptr;
    if (m_root.empty())
        return false;
    // Creates the root when it is gone, so even callers that only want to read, such as
    // ProfileExists, bring it back. RootExists is the way to ask without that effect.
    return RegCreateKeyExA(HKEY_CURRENT_USER, m_root.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           kStoreAccess, nullptr, &key, nullptr) == ERROR_SUCCESS;
}

bool CProfileStore::RootExists() const {
    if (m_root.empty())
        return false;
    RegKey key;
    return RegOpenKeyExA(HKEY_CURRENT_USER, m_root.c_str(), 0, kStoreAccess, key.out()) == ERROR_SUCCESS;
}

bool CProfileStore::ProfileExists(const std::string& name) const {
    RegKey root, profile;
    if (!OpenRoot(*root.out()))
        return false;
    return RegOpenKeyExA(root.get(), name.c_str(), 0, kStoreAccess, profile.out()) == ERROR_SUCCESS;
}

bool CProfileStore::EnumerateProfiles(std::vector<std::string>& names) const {
    names.clear();
    RegKey root;
    if (!OpenRoot(*root.out()))
        return false;
    char name[kNameBuffer];
    for (DWORD i = 0;; ++i) {
        // Set anew on each pass, because the call takes the buffer's size here and puts the name's
        // length in its place.
        DWORD cch = kNameBuffer;
        if (RegEnumKeyExA(root.get(), i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, cch);
    }
    return true;
}

bool CProfileStore::GetCurrentProfile(std::string& name) const {
    RegKey root;
    if (!OpenRoot(*root.out()))
        return false;
    std::string text;
    if (!ReadString(root.get(), nullptr, kNameBuffer, text) || text.empty())
        return false;
    // Assigned only on success; on failure the caller's text is unchanged.
    name = text;
    return true;
}

bool CProfileStore::SetCurrentProfile(const std::string& name) {
    RegKey root, profile;
    // The profile must open first, so the mark can't be set to a name that has no key.
    if (!OpenRoot(*root.out()) ||
        RegOpenKeyExA(root.get(), name.c_str(), 0, kStoreAccess, profile.out()) != ERROR_SUCCESS)
        return false;
    return WriteString(root.get(), nullptr, name);
}

bool CProfileStore::GetDescription(const std::string& name, std::string& text) const {
    // Cleared first, so a profile without a readable description gives an empty text together with
    // true.
    text.clear();
    RegKey root, profile;
    if (!OpenRoot(*root.out()) ||
        RegOpenKeyExA(root.get(), name.c_str(), 0, kStoreAccess, profile.out()) != ERROR_SUCCESS)
        return false;
    std::string read;
    if (ReadString(profile.get(), nullptr, kDescriptionBuffer, read))
        text = read;
    return true;
}

bool CProfileStore::SetDescription(const std::string& name, const char* text) {
    RegKey root, profile;
    if (!OpenRoot(*root.out()) ||
        RegOpenKeyExA(root.get(), name.c_str(), 0, kStoreAccess, profile.out()) != ERROR_SUCCESS)
        return false;
    // A null text is stored as an empty value; it doesn't remove the value.
    return WriteString(profile.get(), nullptr, text ? text : "");
}

bool CProfileStore::MayDelete(const std::string& name) const {
    std::string current;
    // With "Plot" current, "plot" is refused and "Drafting" allowed. Without a readable current
    // mark everything is refused, since nobody can tell which profile is in use.
    return GetCurrentProfile(current) && !sameName(current, name);
}

bool CProfileStore::DeleteProfile(const std::string& name) {
    RegKey root, profile;
    if (!OpenRoot(*root.out()) ||
        RegOpenKeyExA(root.get(), name.c_str(), 0, kStoreAccess, profile.out()) != ERROR_SUCCESS)
        return false;
    if (!MayDelete(name))
        return false;
    return RegDeleteTreeA(root.get(), name.c_str()) == ERROR_SUCCESS;
}

bool CProfileStore::CreateProfile(const std::string& name, const char* description) {
    RegKey root;
    if (!OpenRoot(*root.out()))
        return false;
    // An existing profile goes first, so that the new one starts empty; if it may not go, the call
    // ends with nothing changed.
    if (ProfileExists(name) && !DeleteProfile(name))
        return false;
    RegKey profile;
    if (RegCreateKeyExA(root.get(), name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kStoreAccess, nullptr,
                        profile.out(), nullptr) != ERROR_SUCCESS)
        return false;
    // Null leaves the new key without an unnamed value, while "" writes an empty one.
    return description ? SetDescription(name, description) : true;
}

bool CProfileStore::RunRegedit(const std::vector<std::string>& arguments) const {
    for (const auto& a : arguments)
        if (!safeArgument(a))
            return false;
    // An argument vector, not a formatted parameter string: nothing in a
    // path or a key can turn into a further switch.
    const process::StartResult r = process::shellExecute({"regedit", arguments, "", true});
    // By the convention of ShellExecute, a result above 32 means started, and a lower one is an
    // error number.
    if (r.hInstApp <= 32) {
        ShowSystemError(static_cast<std::uint32_t>(r.hInstApp), nullptr);
        return false;
    }
    // Without a handle there is no way to learn how regedit ended, so this counts as failure.
    if (!r.hProcess)
        return false;
    // Callers read the exported file, or delete the imported one, as soon as this method returns,
    // so regedit must have finished.
    process::WaitForSingleObject(r.hProcess, process::INFINITE);
    // Starts as 1 so that a failed query of the exit code reads as failure.
    process::DWORD exitCode = 1;
    process::GetExitCodeProcess(r.hProcess, &exitCode);
    process::CloseHandle(r.hProcess);
    // regedit says whether it did its work; an export or import it refused
    // must not count as done.
    return exitCode == 0;
}

bool CProfileStore::ExportProfile(const std::string& name, const std::string& file) {
    RegKey root, profile;
    if (!OpenRoot(*root.out()) ||
        RegOpenKeyExA(root.get(), name.c_str(), 0, kStoreAccess, profile.out()) != ERROR_SUCCESS)
        return false;
    return RunRegedit({"/s", "/e", file, "HKEY_CURRENT_USER\\" + keyPathOf(m_root, name)});
}

bool CProfileStore::ImportFile(const std::string& file) {
    RegKey root;
    // Only makes sure that the root is there; which keys get written is up to the file, so checks
    // on its content belong before this call.
    if (!OpenRoot(*root.out()))
        return false;
    return RunRegedit({"/s", "/i", file});
}

// Compares every key line of file with root\profile, one path part after the other. Comparing
// plain text would let "Root\AB" pass as lying below "Root\A". A file that can't be parsed is
// refused.
bool CProfileStore::KeysStayBelow(const std::string& file, const std::string& profile) const {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    auto parsed = regfile::parse(bytes);
    if (!parsed)
        return false;
    auto allowed = regfile::splitKeyPath("HKEY_CURRENT_USER\\" + keyPathOf(m_root, profile));
    if (!allowed)
        return false;
    const auto& base = allowed.value();
    for (const auto& op : parsed.value().operations) {
        // Values belong to the key line before them, checked on its own.
        if (op.kind != regfile::Operation::Kind::CreateKey && op.kind != regfile::Operation::Kind::DeleteKey)
            continue;
        auto parts = regfile::splitKeyPath(op.keyPath);
        // A shorter path is the root itself or something above it, and a deletion line there would
        // take other profiles along.
        if (!parts || parts.value().size() < base.size())
            return false;
        for (std::size_t i = 0; i < base.size(); ++i)
            if (!sameName(parts.value()[i], base[i]))
                return false;
    }
    return true;
}

bool CProfileStore::ImportProfileAs(const std::string& file, const std::string& newName) {
    // newName becomes part of key lines in the rewritten file, where a quote or line break would
    // change what the line says.
    if (m_root.empty() || !safeArgument(newName))
        return false;
    std::string parsedName, description;
    TempFile rewritten;
    if (!ParseProfileFile(file, parsedName, description) || !MakeTempFile(rewritten.path()))
        return false;
    // With root R, a file of profile A imported as B has "R\A" exchanged for "R\B". A line for
    // "R\C" stays as it is, and one for "R\AB" becomes "R\BB"; the next check refuses both.
    if (!RewriteKeyPaths(file, rewritten.path(), keyPathOf(m_root, parsedName), keyPathOf(m_root, newName)))
        return false;
    // A profile file may only bring the one profile: keys of other profiles
    // or other programs are refused before anything is imported.
    if (!KeysStayBelow(rewritten.path(), newName))
        return false;
    return ImportFile(rewritten.path()) && ProfileExists(newName);
}

bool CProfileStore::CopyProfile(const std::string& source, const std::string& target,
                                const char* description) {
    if (!safeArgument(source) || !safeArgument(target))
        return false;
    {
        // Only tests that the source exists; the block closes both keys again before regedit
        // starts.
        RegKey root, profile;
        if (!OpenRoot(*root.out()) ||
            RegOpenKeyExA(root.get(), source.c_str(), 0, kStoreAccess, profile.out()) != ERROR_SUCCESS)
            return false;
    }
    TempFile exported, rewritten;
    // The order matters: each step runs only if the one before succeeded, and the export needs the
    // temporary's path.
    if (!MakeTempFile(exported.path()) || !ExportProfile(source, exported.path()) ||
        !MakeTempFile(rewritten.path()))
        return false;
    if (!RewriteKeyPaths(exported.path(), rewritten.path(), keyPathOf(m_root, source),
                         keyPathOf(m_root, target)))
        return false;
    // Done before the deletion line is added below; that line names exactly the target, so it
    // needs no check of its own.
    if (!KeysStayBelow(rewritten.path(), target))
        return false;
    // An existing target that may be deleted goes in the import itself, so
    // that it is replaced only when the import succeeds. One that may not
    // (the current profile, or none is set) is merged into.
    if (ProfileExists(target) && MayDelete(target)) {
        std::ifstream in(rewritten.path(), std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), {}};
        // Closed here because the same file is opened again below and cut to nothing.
        in.close();
        // The first line is the format's header and has to stay first, so the deletion line goes
        // right after it and ahead of the keys. The import then removes the old target before it
        // creates the new one.
        const std::size_t headerEnd = text.find('\n');
        if (headerEnd == std::string::npos)
            return false;
        text.insert(headerEnd + 1, "\r\n[-HKEY_CURRENT_USER\\" + keyPathOf(m_root, target) + "]\r\n");
        std::ofstream out(rewritten.path(), std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed here so that a failed write is noticed before a cut file reaches the import.
        if (!out.flush())
            return false;
    }
    if (!ImportFile(rewritten.path()) || !ProfileExists(target))
        return false;
    return description ? SetDescription(target, description) : true;
}

bool CProfileStore::RenameInPlace(const std::string& oldName, const std::string& newName,
                                  const char* description) {
    {
        // Makes sure that the root exists, and the block gives the key back before the store
        // update begins.
        RegKey root;
        if (!OpenRoot(*root.out()))
            return false;
    }
    const auto rootPath = regfile::splitKeyPath("HKEY_CURRENT_USER\\" + m_root);
    if (!rootPath)
        return false;
    // Spelling, current mark and description change together or not at all.
    auto st = updateStore([&](Key& hkcu) -> base::Status {
        Key* root = &hkcu;
        for (const auto& n : rootPath.value())
            if (!(root = root->findChild(n)))
                return base::Error{ERROR_FILE_NOT_FOUND, "no root"};
        if (!root->renameChild(oldName, newName))
            return base::Error{ERROR_FILE_NOT_FOUND, "no profile"};
        if (const Value* mark = root->findValue(""); mark && mark->type == REG_SZ) {
            const std::string current = mark->data.substr(0, mark->data.find('\0'));
            // A mark too long for GetCurrentProfile counts as none here too, so both agree on
            // which profile is current.
            if (current.size() < kNameBuffer && sameName(current, oldName))
                root->setValue("", REG_SZ, newName + '\0');
        }
        if (description)
            root->findChild(newName)->setValue("", REG_SZ, std::string(description) + '\0');
        return {};
    });
    return st.ok();
}

bool CProfileStore::RenameProfile(const std::string& oldName, const std::string& newName,
                                  const char* description) {
    if (!ProfileExists(oldName))
        return false;
    // The registry holds both spellings as one key: going through a copy
    // would delete the profile it just made.
    if (sameName(oldName, newName))
        return RenameInPlace(oldName, newName, description);
    if (!CopyProfile(oldName, newName, description))
        return false;
    std::string current;
    // The mark has to move before the deletion, because MayDelete refuses the profile that is
    // current.
    if (GetCurrentProfile(current) && sameName(current, oldName))
        SetCurrentProfile(newName);
    return DeleteProfile(oldName);
}

namespace {

// Temporaries carry the number of the process that made them, so that a
// later run can tell those of a killed run from those still in use.
constexpr std::string_view kTempPrefix = "prf";
// Its length also tells mkostemps how many characters follow the random part.
constexpr std::string_view kTempSuffix = ".tmp";

std::string tempFolder() {
    char folder[260];
    const process::DWORD n = process::GetTempPathA(sizeof folder, folder);
    // 0 means failure and more than the buffer means the path didn't fit; both give an empty
    // folder, on which the callers give up.
    if (n == 0 || n > sizeof folder)
        return {};
    return folder;
}

// The creator of a temporary named "prf<pid>-XXXXXX.tmp", or 0.
pid_t tempCreator(const std::string& name) {
    if (name.size() < kTempPrefix.size() + 9 + kTempSuffix.size() || name.rfind(kTempPrefix, 0) != 0 ||
        name.compare(name.size() - kTempSuffix.size(), kTempSuffix.size(), kTempSuffix) != 0)
        return 0;
    // Counts back over the suffix, six random characters and the dash. "prf1234-Ab3xYz.tmp" has 18
    // characters, so the dash is at 18 - 4 - 7 = 7 and the digits at 3 to 6 give 1234.
    const std::size_t dash = name.size() - kTempSuffix.size() - 7;
    if (name[dash] != '-' || dash <= kTempPrefix.size())
        return 0;
    long pid = 0;
    for (std::size_t i = kTempPrefix.size(); i < dash; ++i) {
        // The limit is tested before the next digit is added, so the number stays at or below
        // 999999999 and fits a 32-bit pid_t.
        if (name[i] < '0' || name[i] > '9' || pid > 99999999)
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return static_cast<pid_t>(pid);
}

} // namespace

bool CProfileStore::MakeTempFile(std::string& path) const {
    const std::string folder = tempFolder();
    if (folder.empty())
        return false;
    // The prefix is joined on directly, which relies on the temporary folder's path ending in a
    // separator.
    std::string name =
        folder + std::string(kTempPrefix) + std::to_string(::getpid()) + "-XXXXXX" + std::string(kTempSuffix);
    if (name.size() + 1 > 260)
        return false;
    // Replaces the six X and creates the file in the same step, so no other process can take the
    // name in between.
    const int fd = ::mkostemps(name.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    // Set only once the file exists, so a TempFile never deletes something it didn't make.
    path = name;
    return true;
}

void RemoveStaleTempFiles() {
    const std::string folder = tempFolder();
    if (folder.empty())
        return;
    std::error_code ec;
    // With the error code passed in, a folder that can't be opened gives an empty loop and no
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const pid_t pid = tempCreator(entry.path().filename().string());
        struct stat st {};
        // lstat looks at a link itself and not at its target, so links are passed over like
        // folders and other users' files.
        if (pid <= 0 || ::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
        // gone; a refusal for lack of rights means it is alive. If the number is in use again, the
        // file stays for a later run.
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove(entry.path(), ec);
    }
}

bool CProfileStore::RewriteKeyPaths(const std::string& input, const std::string& output,
                                    const std::string& oldPath, const std::string& newPath) const {
    ProfileFileReader reader(input);
    if (!reader.isOpen())
        return false;
    std::FILE* out = std::fopen(output.c_str(), "wb");
    if (!out)
        return false;
    std::string line;
    bool written = true;
    while (reader.next(line)) {
        // A value whose text is one control character loses it.
        const std::size_t eq = line.find("=\"");
        // In a line @="x" with x a control character, eq is 1, x is at 3 and the closing quote at
        // 4; erasing x leaves @="". Longer texts have no quote at that place and stay as they are.
        if (eq != std::string::npos && eq + 3 < line.size() && line[eq + 3] == '"') {
            const auto x = static_cast<unsigned char>(line[eq + 2]);
            if ((x >= 1 && x <= 31) || x == 127)
                line.erase(eq + 2, 1);
        }
        // An empty oldPath would be found at the start of each line and put newPath in front of
        // it.
        if (!oldPath.empty()) {
            const std::size_t at = line.find(oldPath);
            if (at != std::string::npos)
                line.replace(at, oldPath.size(), newPath); // the line grows as needed
        }
        // The write comes before "&& written", so later lines are still written after a failure,
        // and the failure is still remembered.
        written = std::fwrite(line.data(), 1, line.size(), out) == line.size() && written;
    }
    // A short write would import a cut file: report it as a failed rewrite.
    return std::fclose(out) == 0 && written;
}

// Works in two steps: it looks for the first key line that goes below the root, then reads the
// description from the line after it. Once a name is found the result is true, whatever becomes of
// the description.
bool CProfileStore::ParseProfileFile(const std::string& file, std::string& name,
                                     std::string& description) const {
    name.clear();
    description.clear();
    if (m_root.empty())
        return false;
    ProfileFileReader reader(file);
    if (!reader.isOpen())
        return false;
    std::string line;
    bool found = false;
    while (!found && reader.next(line)) {
        if (line.empty() || line[0] != '[')
            continue;
        std::string_view body(line);
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
            body.remove_suffix(1);
        const std::size_t at = body.find(m_root);
        if (at == std::string_view::npos)
            continue;
        std::string_view rest = body.substr(at + m_root.size());
        // Only a key below the root names a profile (not the root's own line).
        if (rest.size() < 2 || rest[0] != '\\')
            continue;
        rest.remove_prefix(1);
        // The name ends at the next backslash or bracket, so a first line for "Root\A\Sub" also
        // gives "A".
        rest = rest.substr(0, rest.find_first_of("\\]"));
        if (rest.empty())
            continue;
        name = std::string(rest);
        found = true;
    }
    if (!found)
        return false;
    // The description is the quoted text of the "@=" line right after the
    // name's line, read up to its closing quote (it may span lines).
    if (!reader.next(line) || line.rfind("@=", 0) != 0)
        return true;
    std::size_t pos = line.find('"');
    if (pos == std::string::npos)
        return true;
    ++pos;
    std::string text;
    bool closed = false;
    for (;;) {
        while (pos < line.size()) {
            const char c = line[pos];
            if (c == '\\' && pos + 1 < line.size() && (line[pos + 1] == '\\' || line[pos + 1] == '"')) {
                text += line[pos + 1];
                pos += 2;
                continue;
            }
            if (c == '"') {
                closed = true;
                break;
            }
            text += c;
            ++pos;
        }
        // Without a closing quote the text goes on in the next line, whose line end was already
        // taken over as part of it.
        if (closed || !reader.next(line))
            break;
        // Inside the quotes a line may begin with '[' too, but not with a key
        // path: a text still open there never closed (a damaged file), and
        // the key line and what follows belong to other keys.
        if (isKeyLine(line))
            break;
        pos = 0;
    }
    if (!closed) {
        // In a text that was cut off, the line ends at its tail come from the file's layout and
        // not from the description.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
    }
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\r\r\n") == 0) {
            result += "\r\n";
            // Together with the loop's own step this passes all three characters, so "a\r\r\nb"
            // becomes "a\r\nb".
            i += 2;
            continue;
        }
        result += text[i];
    }
    description = std::move(result);
    return true;
}
