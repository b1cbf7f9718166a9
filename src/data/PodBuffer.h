#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

// A growable array of plain values on malloc/realloc. Large blocks grow and shrink by
// remapping pages instead of copying them, which matters when a million journal rows
// are read into memory at once.
template <class T> class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer&) = delete;
    PodBuffer& operator=(const PodBuffer&) = delete;
    PodBuffer(PodBuffer&& o) noexcept : m_data(o.m_data), m_size(o.m_size), m_cap(o.m_cap) {
        o.m_data = nullptr;
        o.m_size = o.m_cap = 0;
    }
    PodBuffer& operator=(PodBuffer&& o) noexcept {
        if (this != &o) {
            std::free(m_data);
            m_data = o.m_data;
            m_size = o.m_size;
            m_cap = o.m_cap;
            o.m_data = nullptr;
            o.m_size = o.m_cap = 0;
        }
        return *this;
    }
    ~PodBuffer() { std::free(m_data); }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_cap; }
    const T* data() const { return m_data; }
    const T& operator[](size_t i) const { return m_data[i]; }

    void push_back(const T& v) {
        if (m_size == m_cap)
            grow(m_size + 1);
        m_data[m_size++] = v;
        if (m_mapAhead && m_size * sizeof(T) > m_mapped)
            mapMore();
    }
    void append(const T* p, size_t n) {
        if (n == 0)
            return;
        if (m_size + n > m_cap)
            grow(m_size + n);
        std::memcpy(m_data + m_size, p, n * sizeof(T));
        m_size += n;
        if (m_mapAhead && m_size * sizeof(T) > m_mapped)
            mapMore();
    }
    T& operator[](size_t i) { return m_data[i]; }
    // Puts v before element i; what follows moves down by one.
    void insert(size_t i, const T& v) {
        if (m_size == m_cap)
            grow(m_size + 1);
        std::memmove(m_data + i + 1, m_data + i, (m_size - i) * sizeof(T));
        m_data[i] = v;
        ++m_size;
    }
    // Takes out element i; what follows moves up by one.
    void erase(size_t i) {
        std::memmove(m_data + i, m_data + i + 1, (m_size - i - 1) * sizeof(T));
        --m_size;
    }
    void clear() { m_size = 0; }
    void reserve(size_t n) {
        if (n > m_cap)
            reallocTo(n);
    }
    void squeeze() { reallocTo(m_size); }
    // While a large block is filled from end to end, as a load does, the system is asked
    // to map the pages just ahead of the end 8 MiB at a time, in one call each, instead of
    // taking one fault per 4 KiB page: the faults cost more than the reading. Only a hint;
    // nothing changes where the system does not take it.
    void mapAhead(bool on) {
        m_mapAhead = on;
        m_mapped = m_size * sizeof(T);
    }

private:
    void grow(size_t need) {
        size_t cap = m_cap < 64 ? 64 : m_cap + m_cap / 2;
        reallocTo(cap < need ? need : cap);
    }
    void reallocTo(size_t cap) {
        if (cap == 0) {
            std::free(m_data);
            m_data = nullptr;
            m_cap = 0;
            return;
        }
        void* p = std::realloc(m_data, cap * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<T*>(p);
        m_cap = cap;
    }

    void mapMore() {
        constexpr uintptr_t kPage = 4096, kStep = uintptr_t(8) << 20;
        const uintptr_t start = uintptr_t(m_data);
        const uintptr_t written = start + m_size * sizeof(T);
        const uintptr_t until = std::min(start + m_cap * sizeof(T), written + kStep);
#ifdef MADV_POPULATE_WRITE
        const uintptr_t from = (written + kPage - 1) & ~(kPage - 1), to = until & ~(kPage - 1);
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
        m_mapped = until - start;
    }

    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_cap = 0;
    bool m_mapAhead = false;
    size_t m_mapped = 0; // bytes from the start already asked to be mapped
};
