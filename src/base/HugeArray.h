#pragma once
// A growable array of plain values (sort entries, orders of lines) in memory
// mapped for it alone: 2 MiB pages when the kernel grants them, and growth by
// remapping, so the values already held are neither copied nor touched again.
// On these machines the first touch of fresh memory is most of the cost of
// big arrays.

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace tallyrook {

// Raw mappings for HugeArray: null when the kernel refuses.
void* MapHugeMemory(size_t bytes);
void* RemapHugeMemory(void* p, size_t oldBytes, size_t newBytes);
void UnmapHugeMemory(void* p, size_t bytes);

template <typename T>
class HugeArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    HugeArray() = default;
    explicit HugeArray(size_t n) { resize(n); }
    ~HugeArray() { Release(); }
    HugeArray(const HugeArray&) = delete;
    HugeArray& operator=(const HugeArray&) = delete;
    HugeArray(HugeArray&& o) noexcept { swap(o); }
    HugeArray& operator=(HugeArray&& o) noexcept {
        if (this != &o) {
            Release();
            swap(o);
        }
        return *this;
    }

    void push_back(const T& v) {
        if (size_ == capacity_) Grow(size_ + 1);
        data_[size_++] = v;
    }
    // New values are left as the memory holds them (zero when fresh).
    void resize(size_t n) {
        if (n > capacity_) Grow(n);
        size_ = n;
    }
    void clear() { size_ = 0; }
    void swap(HugeArray& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
    }

    // The same memory as an array of `count` values of U (which must fit in
    // it), without a copy; memory past them is given back. This array is
    // empty afterwards.
    template <typename U>
    HugeArray<U> Recast(size_t count) && {
        static_assert(std::is_trivially_copyable_v<U>);
        HugeArray<U> out;
        if (!data_) return out;
        const size_t bytes = capacity_ * sizeof(T);
        if (count * sizeof(U) > bytes) throw std::bad_alloc();
        const size_t keep = std::max(kPage, (count * sizeof(U) + kPage - 1) / kPage * kPage);
        // Should the shrink fail, the whole mapping simply stays.
        if (keep < bytes) {
            if (void* p = RemapHugeMemory(data_, bytes, keep)) {
                data_ = static_cast<T*>(p);
                capacity_ = keep / sizeof(T);
            }
        }
        out.data_ = reinterpret_cast<U*>(data_);
        out.size_ = count;
        out.capacity_ = capacity_ * sizeof(T) / sizeof(U);
        data_ = nullptr;
        size_ = capacity_ = 0;
        return out;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

  private:
    template <typename>
    friend class HugeArray;
    static constexpr size_t kPage = 4096;

    void Grow(size_t atLeast) {
        size_t capacity = capacity_ ? capacity_ * 2 : (size_t{2} << 20) / sizeof(T);
        while (capacity < atLeast)
            capacity *= 2;
        void* p = data_ ? RemapHugeMemory(data_, capacity_ * sizeof(T), capacity * sizeof(T))
                        : MapHugeMemory(capacity * sizeof(T));
        if (!p) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        capacity_ = capacity;
    }
    void Release() {
        if (data_) UnmapHugeMemory(data_, capacity_ * sizeof(T));
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace tallyrook
