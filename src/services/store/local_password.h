// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// The password of the window lock of a user without an account owner, which only this computer
// knows. What is kept is a salted Argon2id hash of it in libsodium's text form
// (crypto_pwhash_str: the algorithm, its costs and the random salt travel in the text), never the
// password, so that reading the database does not give the password away.
namespace local_password {

// Takes a good part of a second and 64 MiB by design, which is what makes guessing slow: never on
// the UI thread.
std::string hashForStorage(const std::string& password);

// Whether `password` is the one `storedHash` was made from; false for a stored text that is no
// such hash. As slow as hashForStorage.
bool matches(const std::string& storedHash, const std::string& password);

} // namespace local_password
