// Finding and loading in-process servers: a class is found through
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 in the registry store, its
// module loaded by that absolute path (never searched for) and asked for its
// class factory. The standard font is built in.
#pragma once
#include "com/Interfaces.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_ALL = 0x17;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;

// One process-wide apartment: these only count.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();

// REGDB_E_CLASSNOTREG when the class or its module path is not registered,
// CO_E_DLLNOTFOUND when the module does not load, CO_E_ERRORINDLL when it has
// no DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server, REFIID riid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
// CO_E_CLASSSTRING when the ProgID is not registered.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// Unloads the modules whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();
// Whether a module path is currently loaded by the activation code (for tests).
bool CoIsModuleLoaded(const char* path);

// MiscStatus\<aspect>, else MiscStatus, of a registered class, as a number.
HRESULT OleRegGetMiscStatus(REFCLSID clsid, DWORD aspect, DWORD* status);
