// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/password_protection.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <dpapi.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace password_protection {
namespace {

// Turns the owner password into a text that can be stored, and back. protect seals the bytes,
// encodes them as base64 and puts this prefix in front; unprotect undoes the steps in reverse
// order. On Windows the sealing is left to DPAPI, elsewhere libsodium's secretbox does it with a
// key file in the given folder. The prefix is what tells a sealed value from a plain one, so
// changing it would make values already stored pass as plain text.
constexpr std::string_view prefix = "protected:v1:";

#ifdef _WIN32

// DPAPI ties the result to the current Windows user and manages the key itself, so the folder is
// not used here.
std::vector<unsigned char> sealBytes(const std::string& clearText, const std::filesystem::path&) {
    DATA_BLOB input{static_cast<DWORD>(clearText.size()),
                    reinterpret_cast<BYTE*>(const_cast<char*>(clearText.data()))};
    DATA_BLOB output{};
    if (!CryptProtectData(&input, L"Korrowin owner password", nullptr, nullptr, nullptr, 0,
                          &output)) {
        throw std::runtime_error("The owner password could not be protected");
    }
    // The output buffer was allocated by DPAPI, so its bytes are copied out before LocalFree
    // releases it.
    std::vector<unsigned char> sealed(output.pbData, output.pbData + output.cbData);
    LocalFree(output.pbData);
    return sealed;
}

std::string openBytes(const std::vector<unsigned char>& sealed, const std::filesystem::path&) {
    DATA_BLOB input{static_cast<DWORD>(sealed.size()), const_cast<BYTE*>(sealed.data())};
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, 0, &output)) {
        throw UnreadableOwnerPassword("The stored owner password cannot be read by this user");
    }
    std::string clearText(reinterpret_cast<char*>(output.pbData), output.cbData);
    // The buffer holds the password in clear, so it is wiped before its memory is given back.
    SecureZeroMemory(output.pbData, output.cbData);
    LocalFree(output.pbData);
    return clearText;
}

#else

constexpr const char* keyFileName = "owner-password.key";

void ensureSodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

// Reads exactly crypto_secretbox_KEYBYTES bytes; a shorter file throws instead of yielding a key
// partly made of zeros.
std::vector<unsigned char> readKey(const std::filesystem::path& keyPath) {
    std::ifstream file(keyPath, std::ios::binary);
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    if (!file.read(reinterpret_cast<char*>(key.data()), static_cast<std::streamsize>(key.size()))) {
        throw std::runtime_error("The owner password key file is unreadable: " + keyPath.string());
    }
    return key;
}

// The key is made on first use, written to a file only the user can read.
std::vector<unsigned char> loadOrCreateKey(const std::filesystem::path& keyDirectory) {
    if (keyDirectory.empty()) {
        throw std::runtime_error("No folder is configured for the owner password key");
    }
    const auto keyPath = keyDirectory / keyFileName;
    if (std::filesystem::exists(keyPath)) {
        return readKey(keyPath);
    }
    std::filesystem::create_directories(keyDirectory);
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(key.data());
    // O_EXCL makes the call fail when the file has appeared since the check above, so an existing
    // key, which earlier sealed values depend on, is not overwritten.
    const int fd = ::open(keyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        throw std::runtime_error("The owner password key file could not be created: " +
                                 keyPath.string());
    }
    // A short write counts as a failure too, since a partial key could not be read back.
    const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ::close(fd);
    if (!written) {
        // A partial file left behind would be found by the next call, and readKey would throw on
        // it each time.
        std::filesystem::remove(keyPath);
        throw std::runtime_error("The owner password key file could not be written: " +
                                 keyPath.string());
    }
    return key;
}

std::vector<unsigned char> sealBytes(const std::string& clearText,
                                     const std::filesystem::path& keyDirectory) {
    ensureSodium();
    const auto key = loadOrCreateKey(keyDirectory);
    // The layout is nonce, then authentication tag, then ciphertext. A password of 10 bytes gives
    // 24 + 16 + 10 = 50 bytes.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      clearText.size());
    // Each sealing draws a fresh nonce, because secretbox must not use one twice with the same
    // key. It is no secret and travels in front of the ciphertext for openBytes.
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clearText.data()),
                          clearText.size(), sealed.data(), key.data());
    return sealed;
}

std::string openBytes(const std::vector<unsigned char>& sealed,
                      const std::filesystem::path& keyDirectory) {
    ensureSodium();
    constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Also keeps the subtraction below from wrapping around. An empty password seals to exactly
    // this overhead and passes.
    if (sealed.size() < overhead) {
        throw std::runtime_error("The stored owner password is damaged");
    }
    const auto keyPath = keyDirectory / keyFileName;
    // No key is made here, unlike when sealing: a new one could not open a value sealed with the
    // lost one.
    if (keyDirectory.empty() || !std::filesystem::exists(keyPath)) {
        throw UnreadableOwnerPassword(
            "The key for the stored owner password is missing on this device");
    }
    const auto key = readKey(keyPath);
    std::string clearText(sealed.size() - overhead, '\0');
    // The tag is checked before anything is decrypted, so a different key and altered bytes both
    // end here rather than in a wrong password.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clearText.data()),
                                   sealed.data() + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(),
                                   key.data()) != 0) {
        throw UnreadableOwnerPassword(
            "The stored owner password cannot be read with this device's key");
    }
    return clearText;
}

#endif

std::string toBase64(const std::vector<unsigned char>& bytes) {
#ifdef _WIN32
    DWORD length = 0;
    // The first call only asks for the size, which includes the terminating NUL. The second sets
    // length to the characters written without it, hence the resize.
    CryptBinaryToStringA(bytes.data(), static_cast<DWORD>(bytes.size()),
                         CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, nullptr, &length);
    std::string text(length, '\0');
    CryptBinaryToStringA(bytes.data(), static_cast<DWORD>(bytes.size()),
                         CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF, text.data(), &length);
    text.resize(length);
    return text;
#else
    // The encoded length counts the NUL: 50 bytes make 68 characters, so 69 are reserved and the
    // last is dropped.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // drop the terminating NUL
    return text;
#endif
}

std::vector<unsigned char> fromBase64(std::string_view text) {
#ifdef _WIN32
    DWORD length = 0;
    CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr,
                         &length, nullptr, nullptr);
    std::vector<unsigned char> bytes(length);
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              bytes.data(), &length, nullptr, nullptr)) {
        throw std::runtime_error("The stored owner password is damaged");
    }
    bytes.resize(length);
    return bytes;
#else
    ensureSodium();
    // Decoded base64 is never longer than its text, so the text's size is enough room; 68
    // characters may give back 50 bytes, and the resize cuts the rest.
    std::vector<unsigned char> bytes(text.size());
    std::size_t length = 0;
    // With no end pointer given, libsodium also refuses a text with characters left over after the
    // base64.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        throw std::runtime_error("The stored owner password is damaged");
    }
    bytes.resize(length);
    return bytes;
#endif
}

} // namespace

bool isProtected(const std::string& storedValue) {
    return storedValue.starts_with(prefix);
}

std::string protect(const std::string& clearText, const std::filesystem::path& keyDirectory) {
    return std::string(prefix) + toBase64(sealBytes(clearText, keyDirectory));
}

std::string unprotect(const std::string& storedValue, const std::filesystem::path& keyDirectory) {
    // A value without the prefix is returned as it is, so a password stored in plain form can
    // still be read.
    if (!isProtected(storedValue)) {
        return storedValue;
    }
    return openBytes(fromBase64(std::string_view(storedValue).substr(prefix.size())), keyDirectory);
}

} // namespace password_protection
