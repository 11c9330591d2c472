/*
 * Keeps password text in buffers that are cleared before they are freed, and turns it into salted
 * PBKDF2-HMAC-SHA256 hashes. Making a hash and checking one go through the same derivation, so a
 * check repeats it with the stored salt and compares the results.
 */
#include "lobby/Password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

namespace lobby {
namespace {
// Enough to make a stolen hash slow to guess, cheap enough for one join and one download.
constexpr int kIterations = 10000;
}  // namespace

void wipe(void* p, size_t n) {
    if (p && n) OPENSSL_cleanse(p, n);
}

Secret::Secret(std::string& from) : data_(std::make_unique<char[]>(from.size() + 1)), size_(from.size()) {
    std::copy(from.begin(), from.end(), data_.get());
    wipe(from.data(), from.capacity());
    from.clear();
}

Secret& Secret::operator=(Secret&& o) noexcept {
    if (this != &o) {
        // Cleared first, because taking over the other buffer frees this one with its text still
        // in it.
        wipe(data_.get(), size_);
        data_ = std::move(o.data_);
        size_ = o.size_;
        o.size_ = 0;
    }
    return *this;
}

Secret::~Secret() {
    wipe(data_.get(), size_);
}

PasswordHash PasswordHash::make(std::string_view password) {
    PasswordHash h;
    if (RAND_bytes(h.salt_.data(), static_cast<int>(h.salt_.size())) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    h.hash_ = derive(password, h.salt_);
    return h;
}

bool PasswordHash::matches(std::string_view password) const {
    const std::array<uint8_t, 32> d = derive(password, salt_);
    return CRYPTO_memcmp(d.data(), hash_.data(), d.size()) == 0;
}

// The iteration count is not kept with the hash, so a hash made under another count would no
// longer match.
std::array<uint8_t, 32> PasswordHash::derive(std::string_view password, const std::array<uint8_t, 16>& salt) {
    std::array<uint8_t, 32> out{};
    if (PKCS5_PBKDF2_HMAC(password.empty() ? "" : password.data(), static_cast<int>(password.size()),
                          salt.data(), static_cast<int>(salt.size()), kIterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

}  // namespace lobby
