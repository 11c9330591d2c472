#pragma once
// A room password as the lobby keeps it: never the text itself, only a salted hash.
#include <array>
#include <cstdint>
#include <string_view>

namespace lobby {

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
