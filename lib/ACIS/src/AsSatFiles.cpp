// SAT files in and out, an entity's SAT text in a chosen version, and the
// kernel's check report of an entity.
#include "ACIS/AsColors.h"
#include "ACIS/AsConstructor.h"
#include "ACIS/AsError.h"
#include "ACIS/AsIsRegion.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsSatStream.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"
#include "files/AtomicFile.h"

#include <process/TempFiles.h>

#include <kernel/Api.h>
#include <kernel/Options.h>
#include <kernel/Sat.h>
#include <kernel/Topology.h>
#include <kernel_occt/BodyCheck.h>
#include <kernel_occt/Boolean.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string satText(kernel::BODY* body) {
    std::size_t length = 0;
    TAutoPtr<char, TDeleteArray<char>> text(saveBodyToSat(body, &length));
    return std::string(text.get(), length);
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The save version for the duration of one call.
class SaveVersionScope {
public:
    void set(int major, int minor) {
        if (!m_changed) {
            checkOutcome(kernel::api_get_save_version(m_major, m_minor));
            m_changed = true;
        }
        checkOutcome(kernel::api_save_version(major, minor));
    }
    void restore() {
        if (m_changed) {
            m_changed = false;
            checkOutcome(kernel::api_save_version(m_major, m_minor));
        }
    }
    ~SaveVersionScope() {
        if (m_changed)
            kernel::api_save_version(m_major, m_minor);
    }

private:
    bool m_changed = false;
    int m_major = 6, m_minor = 0;
};

struct MemoScope {
    MemoScope() { colorMemo().clear(); }
    ~MemoScope() { colorMemo().clear(); }
};

kernel::FACE* firstFace(kernel::BODY* body) {
    if (!body->lump() || !body->lump()->shell())
        return nullptr;
    return body->lump()->shell()->first_face();
}

// A lump without wires whose first face is double-sided.
bool isSheet(kernel::BODY* body) {
    if (!kernel::body_has_lump(body) || kernel::body_has_wire(body))
        return false;
    kernel::FACE* f = firstFace(body);
    return f && f->sides() == kernel::DOUBLE_SIDED;
}

CDbAcisEntityData::EType importedType(kernel::BODY* body) {
    if (isRegion(body))
        return CDbAcisEntityData::Region;
    return isSheet(body) ? CDbAcisEntityData::Sheet : CDbAcisEntityData::Solid;
}

// Restored entities that no body holds yet; whatever is left when the import
// ends early goes back to the kernel.
class RestoredEntities {
public:
    kernel::ENTITY_LIST list;
    int next = 0;
    ~RestoredEntities() {
        for (; next < list.count(); ++next)
            CDeleteEntity::destroyQuiet(list[next]);
    }
};

// The folder for temporary files: "temp", "tmp", then the system's (which
// has one even when no variable names it); empty when there is none.
std::string tempFolder() {
    for (const char* name : {"temp", "tmp"})
        if (const char* v = std::getenv(name); v && *v)
            return v;
    char buffer[260];
    const process::DWORD n = process::GetTempPathA(sizeof buffer, buffer);
    if (n == 0 || n >= sizeof buffer)
        return {};
    std::string folder(buffer, n);
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The geometric problems, as further lines of the kernel's report.
void reportGeometry(kernel::BODY* body, bool solid, std::FILE* file, int first) {
    std::vector<kernel::BodyProblem> problems;
    checkOutcome(kernel::api_check_body_geometry(body, problems, kernel::BodyCheckLevel::Thorough, !solid));
    int n = first;
    for (const kernel::BodyProblem& p : problems)
        if (std::fprintf(file, "%s %d: %s\n", p.entity ? p.entity->type_name() : "body", n++,
                         p.text.c_str()) < 0)
            failBridgeCheck();
}

} // namespace

int CAsModeler::importSat(const char* path, int colour, const HostPalette* palette, Entities* out) {
    lastErrorCode = 0;
    if (!path || !out)
        return 0;
    File file(std::fopen(path, "r"));
    if (!file)
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            MemoScope memo;
            RestoredEntities restored;
            checkOutcome(kernel::api_restore_entity_list(file.get(), true, restored.list));
            int skipped = 0;
            while (restored.next < restored.list.count()) {
                kernel::ENTITY* e = restored.list[restored.next++];
                THolder<kernel::BODY, CDeleteEntity> body;
                try {
                    body.reset(wrapInBody(e));
                } catch (const std::exception&) {
                    skipped = lastErrorCode;
                    CDeleteEntity::destroyQuiet(e);
                    continue;
                }
                importSatColors(body.get(), colour, palette);
                const CDbAcisEntityData::EType type = importedType(body.get());
                out->push_back(CDbAcisEntityData(satText(body.get()), type));
                cache().add(out->back(), body.release());
            }
            // The import succeeds without what it could not take; the number
            // of the last refusal stays readable, so the loss is not silent.
            if (skipped)
                lastErrorCode = skipped;
            return 1;
        },
        [&] { out->clear(); });
}

int CAsModeler::exportSat(const char* path, const Entities* in, int colour, const HostPalette* palette,
                          int version) {
    lastErrorCode = 0;
    if (!path || !in)
        return 0;
    std::vector<ExportedColor> undo;
    std::vector<const CDbAcisEntityData*> converted;
    int result = runOperation(cache(), 0, [&] {
        MemoScope memo;
        SaveVersionScope saveVersion;
        if (version > 14)
            saveVersion.set(version / 10, version % 10);
        kernel::ENTITY_LIST list;
        bool refused = false;
        for (const CDbAcisEntityData& e : *in) {
            kernel::BODY* body = cache().getObject(e)->getBody();
            converted.push_back(&e);
            if (palette && !exportSatColors(body, colour, palette, undo))
                refused = true;
            list.add(body);
        }
        // An index the palette has no entry for is refused, not read.
        if (refused)
            failBridgeCheck();
        kernel::SatTextStream text;
        checkOutcome(kernel::api_save_entity_list_file(&text, list));
        // A failed save leaves the old file whole and no temporary behind.
        if (auto saved = files::saveFile(path, text.text()); !saved)
            checkOutcome(kernel::outcome(kernel::err::WriteFailed, saved.error().text));
        saveVersion.restore();
        return 1;
    });
    // The cached bodies leave the export as they entered it; a body that
    // cannot be put back is dropped from the cache rather than kept changed.
    if (!undoExportColors(undo)) {
        for (const CDbAcisEntityData* e : converted)
            runOperation(cache(), 0, [&] {
                CacheEntry gone = cache().take(*e);
                return 1;
            });
    }
    return result;
}

int CAsModeler::getSatText(const CDbAcisEntityData& entity, std::string* out, int version) {
    lastErrorCode = 0;
    if (!out)
        return 0;
    return runOperation(
        cache(), 0,
        [&] {
            SaveVersionScope saveVersion;
            int major = 6, minor = 0;
            checkOutcome(kernel::api_get_save_version(major, minor));
            kernel::BODY* body = cache().getObject(entity)->getBody();
            saveVersion.set(version / 100, version % 100);
            *out = satText(body);
            saveVersion.restore();
            return 1;
        },
        [&] { out->clear(); });
}

int CAsModeler::checkEntity(const CDbAcisEntityData& entity, std::vector<std::string>* lines) {
    lastErrorCode = 0;
    if (!lines)
        return 0;
    const std::string folder = tempFolder();
    if (folder.empty()) {
        lastErrorCode = kernel::err::FileOpen;
        return 0;
    }
    // A unique file made in place, not a guessed name that another process
    // could take first.
    std::string path = folder + "/acisXXXXXX";
    if (path.size() > 259) {
        lastErrorCode = kernel::err::FileOpen;
        return 0;
    }
    std::string created;
    int result = runOperation(
        cache(), 0,
        [&] {
            kernel::BODY* body = cache().getObject(entity)->getBody();
            std::vector<char> name(path.begin(), path.end());
            name.push_back('\0');
            int fd = mkstemp(name.data());
            if (fd < 0)
                failBridgeCheck();
            created = name.data();
            File file(fdopen(fd, "w+"));
            if (!file) {
                close(fd);
                failBridgeCheck();
            }
            kernel::ENTITY_LIST problems;
            checkOutcome(kernel::api_check_entity(body, &problems, file.get()));
            reportGeometry(body, entity.getType() == CDbAcisEntityData::Solid, file.get(), problems.count());
            if (std::fseek(file.get(), 0, SEEK_SET) != 0)
                failBridgeCheck();
            lines->emplace_back();
            for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get())) {
                lines->back().push_back(static_cast<char>(c));
                if (c == '\n')
                    lines->emplace_back();
            }
            if (lines->back().empty())
                lines->pop_back();
            return 1;
        },
        [&] { lines->clear(); });
    if (!created.empty())
        std::remove(created.c_str());
    return result;
}
