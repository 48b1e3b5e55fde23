// The class library's growable array as the library record uses it: indexed
// access, Add at the end, RemoveAt and RemoveAll. Holding pointers does not
// own them; the record deletes its elements itself.
#pragma once
#include <cassert>
#include <vector>

// Wraps a std::vector behind int sizes and indexes. Writing access goes through ElementAt and
// reading through GetAt, where the range is asserted; the iterators serve range-based for loops.
// Adding or removing elements can invalidate references and iterators obtained earlier.
template <typename TYPE, typename ARG_TYPE = const TYPE&> class CArray {
public:
    int GetSize() const { return int(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    // Gives -1 for an empty array, so a loop up to and including it does not run.
    int GetUpperBound() const { return GetSize() - 1; }

    TYPE& ElementAt(int index) {
        assert(index >= 0 && index < GetSize() && "CArray index out of range");
        return m_items[size_t(index)];
    }
    const TYPE& GetAt(int index) const {
        assert(index >= 0 && index < GetSize() && "CArray index out of range");
        return m_items[size_t(index)];
    }
    void SetAt(int index, ARG_TYPE item) { ElementAt(index) = item; }
    TYPE& operator[](int index) { return ElementAt(index); }
    const TYPE& operator[](int index) const { return GetAt(index); }

    int Add(ARG_TYPE item) {
        m_items.push_back(item);
        // The index of the new element: 0 for the first Add.
        return GetSize() - 1;
    }
    void InsertAt(int index, ARG_TYPE item) {
        // An index equal to the size is allowed and appends.
        assert(index >= 0 && index <= GetSize() && "CArray index out of range");
        m_items.insert(m_items.begin() + index, item);
    }
    void RemoveAt(int index, int count = 1) {
        // A count of 0 is valid and removes nothing.
        assert(index >= 0 && count >= 0 && index + count <= GetSize() && "CArray range out of range");
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }
    void RemoveAll() { m_items.clear(); }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TYPE> m_items;
};
