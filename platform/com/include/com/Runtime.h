// The COM runtime calls: task memory, BSTRs, VARIANTs, GUID texts, memory
// streams and storages, the standard font, the free-threaded marshaler.
// Allocators are process-wide, so memory made in a module can be freed by
// its container. Class activation and registration: com/Activation.h.
#pragma once
#include "base/Result.h"
#include "com/Font.h"
#include "com/Guids.h"
#include "com/Interfaces.h"

#include <string>
#include <string_view>

void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* block, size_t size);
void CoTaskMemFree(void* block);

// A null text gives an empty BSTR for SysAllocString and a null BSTR for null input.
BSTR SysAllocString(const OLECHAR* text);
// len characters from text (zeroes when text is null), NUL added.
BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
BSTR SysAllocStringByteLen(const char* bytes, UINT len);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);     // 0 for null
UINT SysStringByteLen(BSTR text); // 0 for null

void VariantInit(VARIANT* v);
// Frees the BSTR or releases the interface it holds; by-reference values are not owned.
HRESULT VariantClear(VARIANT* v);
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
// Coerces between the integer types, BOOL, R8 and BSTR (decimal text) and
// unwraps VT_BYREF; DISP_E_TYPEMISMATCH for others, DISP_E_OVERFLOW when the
// value does not fit. target may equal source.
inline constexpr WORD VARIANT_NOVALUEPROP = 1;
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, WORD flags, VARTYPE type);

// "{8-4-4-4-12}" with upper-case hex digits. Answers the characters written,
// NUL included, 0 when the buffer is shorter than 39.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);

namespace com {

std::string formatGuid(const GUID& guid);
// Braces optional; any letter case.
base::Result<GUID> parseGuid(std::string_view text);

// A growable memory stream (as CreateStreamOnHGlobal makes), position 0.
HRESULT createMemoryStream(IStream** stream);
// A memory stream whose writes fail with STG_E_MEDIUMFULL once `limit` bytes
// are in it, for showing what callers do with a failed write.
HRESULT createLimitedStream(ULONG limit, IStream** stream);
// A memory storage holding named streams.
HRESULT createMemoryStorage(IStorage** storage);
// The bytes of a memory stream made above (empty for other streams).
std::string streamBytes(IStream* stream);

} // namespace com

HRESULT CreateStreamOnHGlobal(void* memory, BOOL deleteOnRelease, IStream** stream);

// The standard font object (IFont, IFontDisp, IPersistStream).
HRESULT OleCreateFontIndirect(const FONTDESC* desc, REFIID riid, void** object);

// The free-threaded marshaler, aggregated by `outer`: its IMarshal carries
// the raw pointer, so interfaces cross threads without proxies.
HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler);
inline constexpr DWORD MSHCTX_INPROC = 3;
inline constexpr DWORD MSHLFLAGS_NORMAL = 0;
HRESULT CoMarshalInterface(IStream* stream, REFIID riid, IUnknown* object, DWORD context, void* reserved,
                           DWORD flags);
HRESULT CoUnmarshalInterface(IStream* stream, REFIID riid, void** object);
