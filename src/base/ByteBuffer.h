#pragma once
// A growable byte buffer that never zero-fills: the hot path appends whole
// lines into it and reuses it from chunk to chunk.

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tallyrook {

class ByteBuffer {
  public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() { std::free(data_); }

    char* data() { return data_; }
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    void Swap(ByteBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    // Room for n more bytes; returns where they go. Commit them with Grow.
    char* Reserve(size_t n) {
        if (size_ + n > capacity_) Reallocate(size_ + n);
        return data_ + size_;
    }
    void Grow(size_t n) { size_ += n; }
    void Append(const char* p, size_t n) {
        if (n == 0) return;  // p may be null then, which memcpy must not get
        std::memcpy(Reserve(n), p, n);
        size_ += n;
    }
    void Push(char c) {
        *Reserve(1) = c;
        ++size_;
    }

  private:
    void Reallocate(size_t need) {
        size_t cap = capacity_ ? capacity_ : 4096;
        while (cap < need)
            cap *= 2;
        char* p = static_cast<char*>(std::realloc(data_, cap));
        if (!p) throw std::bad_alloc();
        data_ = p;
        capacity_ = cap;
    }

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace tallyrook
