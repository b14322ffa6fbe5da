// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/local_password.h"

#include <sodium.h>
#include <stdexcept>

namespace {

// Hashes a password into libsodium's text form and checks a password against such a text. Both
// functions run sodium_init first, which may be repeated: it returns 1 once initialised, so only a
// negative result is a failure.
void ensureSodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

} // namespace

namespace local_password {

std::string hashForStorage(const std::string& password) {
    ensureSodium();
    char hashed[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hashed, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("The password could not be hashed: out of memory");
    }
    return hashed;
}

bool matches(const std::string& storedHash, const std::string& password) {
    ensureSodium();
    // crypto_pwhash_str_verify takes a NUL-terminated text that fits in crypto_pwhash_STRBYTES, so
    // a longer stored value counts as no match.
    return storedHash.size() < crypto_pwhash_STRBYTES &&
           crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

} // namespace local_password
