// The bridge's owning templates. Everything an operation creates (kernel
// entities, buffers, files, cached objects) sits in one of these, so an
// exception anywhere in the operation releases what was built so far.
//
// A TAutoPtr transfers ownership when copied, the way the old auto_ptr did:
// the source keeps its pointer as a non-owning copy. Destructors never throw;
// a release that fails there is recorded by the deleter (for kernel entities
// in lastErrorCode) and dropped, while reset() and assignment pass the
// failure on to the operation.
#pragma once
#include <cstddef>
#include <cstdio>
#include <new>
#include <type_traits>
#include <vector>

// Deleter policies: one static operation on a T*.
template <typename T> struct TDelete {
    static void destroy(T* p) { delete p; }
    static void destroyQuiet(T* p) noexcept { delete p; }
};

template <typename T> struct TDeleteArray {
    static void destroy(T* p) { delete[] p; }
    static void destroyQuiet(T* p) noexcept { delete[] p; }
};

// Kernel objects that end themselves through their own lose operation.
template <typename T> struct TLose {
    static void destroy(T* p) { p->lose(); }
    static void destroyQuiet(T* p) noexcept {
        try {
            p->lose();
        } catch (...) {
        }
    }
};

struct CCloseFile {
    static void destroy(std::FILE* f) { std::fclose(f); }
    static void destroyQuiet(std::FILE* f) noexcept { std::fclose(f); }
};

template <typename T, typename D> class TAutoPtr {
public:
    TAutoPtr() = default;
    explicit TAutoPtr(T* p) : m_owner(p != nullptr), m_pointer(p) {}
    TAutoPtr(const TAutoPtr& other) : m_owner(other.m_owner), m_pointer(other.m_pointer) {
        other.m_owner = false;
    }
    virtual ~TAutoPtr() {
        if (m_owner && m_pointer)
            D::destroyQuiet(m_pointer);
    }

    TAutoPtr& operator=(const TAutoPtr& other) {
        if (this == &other)
            return *this;
        if (m_pointer != other.m_pointer) {
            T* old = m_owner ? m_pointer : nullptr;
            m_owner = other.m_owner;
            m_pointer = other.m_pointer;
            other.m_owner = false;
            if (old)
                D::destroy(old);
            return *this;
        }
        if (other.m_owner)
            m_owner = true;
        other.m_owner = false;
        return *this;
    }

    // Holds p; the old object is released when owned and different from p.
    void reset(T* p = nullptr) {
        if (p != m_pointer) {
            T* old = m_owner ? m_pointer : nullptr;
            m_owner = p != nullptr;
            m_pointer = p;
            if (old)
                D::destroy(old);
            return;
        }
        if (p)
            m_owner = true;
    }

    // For a kernel call that returns its result through an out-parameter:
    // the held object goes, and whatever the call writes is owned. The field
    // is null until then, so a call that writes nothing leaves nothing to free.
    T** receive() {
        T* old = m_owner ? m_pointer : nullptr;
        m_pointer = nullptr;
        m_owner = true;
        if (old)
            D::destroy(old);
        return &m_pointer;
    }

    T* get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    T& operator*() const { return *m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    bool owns() const { return m_owner; }

    // Gives the object away; the pointer stays readable.
    T* release() {
        m_owner = false;
        return m_pointer;
    }

private:
    mutable bool m_owner = false;
    T* m_pointer = nullptr;
};

template <typename T, typename D> class THolder : public TAutoPtr<T, D> {
public:
    using TAutoPtr<T, D>::TAutoPtr;
    THolder() = default;
    THolder(const THolder& other) : TAutoPtr<T, D>(other) {}
    THolder& operator=(const THolder& other) {
        TAutoPtr<T, D>::operator=(other);
        return *this;
    }
};

// Deletes every non-null element of a vector it does not own, unless disarmed
// once the elements have been handed on. Failed deletions are ignored.
template <typename T, typename D> class TAsDeletePtrVector {
public:
    explicit TAsDeletePtrVector(std::vector<T*>* items) : m_items(items) {}
    TAsDeletePtrVector(const TAsDeletePtrVector&) = delete;
    TAsDeletePtrVector& operator=(const TAsDeletePtrVector&) = delete;
    virtual ~TAsDeletePtrVector() {
        if (!m_armed || !m_items)
            return;
        for (T* p : *m_items)
            if (p)
                D::destroyQuiet(p);
    }

    void disarm() { m_armed = false; }
    bool armed() const { return m_armed; }

private:
    std::vector<T*>* m_items;
    bool m_armed = true;
};

// A function and its argument.
template <typename A> struct vfun10_t {
    void (*function)(A) = nullptr;
    A argument{};
    void operator()() const {
        if (function)
            function(argument);
    }
};

// Calls its function when it goes out of scope.
template <typename F> class destraction_t {
public:
    explicit destraction_t(F f) : m_call(f) {}
    destraction_t(const destraction_t&) = delete;
    destraction_t& operator=(const destraction_t&) = delete;
    virtual ~destraction_t() {
        try {
            m_call();
        } catch (...) {
        }
    }

private:
    F m_call;
};

// Blocks handed to the host, which releases each one through freeMemory
// (the global operator delete, no destructor run): records and arrays alike
// come from the global operator new of their byte size.
template <typename T> T* newForHost(std::size_t count = 1) {
    static_assert(std::is_trivially_destructible_v<T>, "freeMemory runs no destructor");
    void* block = ::operator new(sizeof(T) * (count ? count : 1));
    T* items = static_cast<T*>(block);
    for (std::size_t i = 0; i < (count ? count : 1); ++i)
        new (items + i) T();
    return items;
}

// Kernel-side helpers shared by the operations.
namespace kernel {
class BODY;
class ENTITY;
class SPAtransf;
} // namespace kernel
struct HostMatrix;

// The kernel transform of the twelve numbers of a host matrix (its identity
// flag is not read); a singular matrix throws std::exception.
kernel::SPAtransf toKernelTransform(const HostMatrix* m);

// Whether a handle the host passed back names a face, edge or vertex of the
// body now. The handle is compared by address with the body's live entities
// and never dereferenced, so a stale one is safe to ask about.
bool isHandleOf(kernel::BODY* body, const kernel::ENTITY* handle);

// Fails the operation (with the kernel's "not alive" number in lastErrorCode)
// when any handle is null or not one of the body's. Given for the handle
// kinds the host passes: ENTITY, FACE, EDGE, VERTEX.
template <typename H> void checkHandles(kernel::BODY* body, const std::vector<H*>& handles);
void checkHandle(kernel::BODY* body, const kernel::ENTITY* handle);
