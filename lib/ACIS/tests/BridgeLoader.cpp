/*
 * Opens the bridge library, resolves its symbols by name on every call and casts them to the
 * expected signatures. Created objects are remembered so the destructor can empty their caches
 * while the library is still open.
 */
#include "BridgeLoader.h"

#include "testing/Fixtures.h"

#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

BridgeLoader::BridgeLoader() {
    // RTLD_NOLOAD yields a handle only if the library is already resident, so this must come
    // before the real open, which would make it present.
    void* present = dlopen(BRIDGE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    m_fresh = present == nullptr;
    if (present)
        dlclose(present); // RTLD_NOLOAD took a reference; give it back
    m_handle = dlopen(BRIDGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_error = dlerror();
}

BridgeLoader::~BridgeLoader() {
    // Must precede dlclose, because clearCache runs code inside the library.
    for (CModeler* object : {m_viewer, m_modeler})
        if (object)
            object->clearCache();
    if (m_handle)
        dlclose(m_handle);
}

// Throws for a missing name or an unopened library, so callers can use the result unchecked.
void* BridgeLoader::symbol(const char* name) const {
    void* s = m_handle ? dlsym(m_handle, name) : nullptr;
    if (!s)
        throw std::runtime_error(std::string("bridge lacks ") + name);
    return s;
}

CModeler* BridgeLoader::createViewer() const {
    CModeler* object = reinterpret_cast<CModeler* (*)()>(symbol("createViewer"))();
    // A failed start does not overwrite an object remembered earlier.
    if (object)
        m_viewer = object;
    return object;
}

CModeler* BridgeLoader::createModeler() const {
    CModeler* object = reinterpret_cast<CModeler* (*)()>(symbol("createModeler"))();
    if (object)
        m_modeler = object;
    return object;
}

unsigned BridgeLoader::componentFlags() const {
    return *static_cast<unsigned*>(symbol("kernelComponentFlags"));
}

void BridgeLoader::forgetComponentFlags() const {
    *static_cast<unsigned*>(symbol("kernelComponentFlags")) = 0;
}

bool BridgeLoader::modellerStarted() const {
    return reinterpret_cast<bool (*)()>(symbol("_ZN6kernel16modeller_startedEv"))();
}

void BridgeLoader::refuseBaseStart(bool refuse) const {
    // kernel::set_base_refusal(bool), carried inside the bridge.
    reinterpret_cast<void (*)(bool)>(symbol("_ZN6kernel16set_base_refusalEb"))(refuse);
}

std::string fixtureText(const char* relative) {
    // Binary mode keeps the bytes as stored. A file that cannot be opened yields empty text.
    std::ifstream in(testing_support::fixture(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
