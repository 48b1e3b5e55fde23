// Task memory and BSTRs. A BSTR is preceded by its byte count (4 bytes) and
// followed by a two-byte NUL, so it can be passed where a plain text is read.
#include "com/Runtime.h"

#include <cstdlib>
#include <cstring>

void* CoTaskMemAlloc(size_t size) {
    // malloc may return null for zero bytes, which a caller would take for a failure.
    return std::malloc(size ? size : 1);
}
void* CoTaskMemRealloc(void* block, size_t size) {
    // A size of 0 could make realloc free the block. On failure the old block stays valid and
    // still belongs to the caller.
    return std::realloc(block, size ? size : 1);
}
void CoTaskMemFree(void* block) {
    std::free(block);
}

namespace {

constexpr UINT kMaxBytes = 0x7FFFFFF0u;

// Returns a pointer 4 bytes into the malloc block, which is why SysFreeString steps back 4 before
// freeing. Null data gives zeroed contents.
BSTR allocBytes(const void* data, UINT bytes) {
    if (bytes > kMaxBytes)
        return nullptr;
    // The extra byte serves odd lengths: with 3 data bytes, the third pairs with the first zero
    // and the other two zeros form the NUL.
    auto* block = static_cast<unsigned char*>(std::malloc(size_t(bytes) + 4 + 2 + 1));
    if (!block)
        return nullptr;
    std::uint32_t count = bytes;
    std::memcpy(block, &count, 4);
    if (data)
        std::memcpy(block + 4, data, bytes);
    else
        std::memset(block + 4, 0, bytes);
    std::memset(block + 4 + bytes, 0, 3);
    return reinterpret_cast<BSTR>(block + 4);
}

} // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    size_t n = std::char_traits<char16_t>::length(text);
    if (n > kMaxBytes / 2)
        return nullptr;
    return allocBytes(text, UINT(n * 2));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT len) {
    // Halving the limit keeps len * 2 from overflowing UINT.
    if (len > kMaxBytes / 2)
        return nullptr;
    return allocBytes(text, len * 2);
}

BSTR SysAllocStringByteLen(const char* bytes, UINT len) {
    return allocBytes(bytes, len);
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - 4);
}

UINT SysStringByteLen(BSTR text) {
    if (!text)
        return 0;
    std::uint32_t count;
    std::memcpy(&count, reinterpret_cast<unsigned char*>(text) - 4, 4);
    return count;
}

UINT SysStringLen(BSTR text) {
    // An odd last byte is not counted: 5 bytes give a length of 2.
    return SysStringByteLen(text) / 2;
}
