#pragma once
// A room password as the lobby keeps it: never the text itself, only a salted hash.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lobby {

// Overwrites memory that held a password, in a way the compiler does not leave out.
void wipe(void* p, size_t n);

// A password's text for as long as the lobby needs it (until it is hashed or compared): one copy
// of its own, moved without copying, wiped when it goes.
class Secret {
public:
    Secret() = default;
    // Takes the text over and wipes `from`'s whole buffer.
    explicit Secret(std::string& from);
    Secret(Secret&& o) noexcept : data_(std::move(o.data_)), size_(o.size_) { o.size_ = 0; }
    Secret& operator=(Secret&& o) noexcept;
    ~Secret();
    std::string_view view() const { return {data_ ? data_.get() : "", size_}; }

private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
};

class PasswordHash {
public:
    // A fresh random salt and the hash of `password` with it. The empty password is a password
    // like any other.
    static PasswordHash make(std::string_view password);
    // Compares in constant time.
    bool matches(std::string_view password) const;

private:
    static std::array<uint8_t, 32> derive(std::string_view password, const std::array<uint8_t, 16>& salt);
    std::array<uint8_t, 16> salt_{};
    std::array<uint8_t, 32> hash_{};
};

}  // namespace lobby
