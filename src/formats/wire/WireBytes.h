#pragma once
// Little-endian writing and bounds-checked reading for the lobby messages and the datagrams.
// A reader never reads past its end: every read checks first and, when the bytes run out, fails
// and remembers why.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

// A decoded value, or the reason it was refused.
template <class T>
struct Decoded {
    T value{};
    std::string error;  // empty when the bytes were accepted
    bool ok() const { return error.empty(); }
};

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // The text and its zero byte.
    void cstr(std::string_view s) {
        out_.insert(out_.end(), s.begin(), s.end());
        u8(0);
    }
    void patchI32(size_t at, int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            out_[at + i] = static_cast<uint8_t>(u >> (8 * i));
    }
    size_t size() const { return out_.size(); }

private:
    std::vector<uint8_t>& out_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> b) : b_(b) {}

    bool u8(uint8_t& v) {
        if (!need(1)) return false;
        v = b_[pos_++];
        return true;
    }
    bool u16(uint16_t& v) {
        if (!need(2)) return false;
        v = static_cast<uint16_t>(b_[pos_] | (b_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool i16(int16_t& v) {
        uint16_t u = 0;
        if (!u16(u)) return false;
        v = static_cast<int16_t>(u);
        return true;
    }
    bool u32(uint32_t& v) {
        if (!need(4)) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(b_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u = 0;
        if (!u32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool f32(float& v) {
        uint32_t u = 0;
        if (!u32(u)) return false;
        v = std::bit_cast<float>(u);
        return true;
    }
    // Bytes up to a zero byte (taken, not returned); at most maxLen before it.
    bool cstr(std::string& s, size_t maxLen) {
        const size_t limit = std::min(b_.size(), pos_ + maxLen + 1);
        for (size_t i = pos_; i < limit; ++i) {
            if (b_[i] == 0) {
                s.assign(reinterpret_cast<const char*>(b_.data() + pos_), i - pos_);
                pos_ = i + 1;
                return true;
            }
        }
        return fail(limit == b_.size() ? "text without its zero byte" : "text too long");
    }
    bool skip(size_t n) {
        if (!need(n)) return false;
        pos_ += n;
        return true;
    }
    bool fail(const char* why) {
        if (error_.empty()) error_ = why;
        return false;
    }
    size_t pos() const { return pos_; }
    size_t remaining() const { return b_.size() - pos_; }
    const std::string& error() const { return error_; }
    std::span<const uint8_t> rest() const { return b_.subspan(pos_); }

private:
    bool need(size_t n) {
        if (b_.size() - pos_ < n) return fail("message ends early");
        return true;
    }
    std::span<const uint8_t> b_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace wire
