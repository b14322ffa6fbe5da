// SPDX-License-Identifier: GPL-3.0-or-later

#include "tls_files.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <openssl/pem.h>
#include <stdexcept>

namespace {
// Issues a server certificate from a new test CA and writes the CA certificate, the server
// certificate and its key as PEM files into one folder, which is created if needed.
struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

std::unique_ptr<FILE, FileClose> openForWriting(const std::filesystem::path& path) {
    std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "w"));
    if (!file) {
        throw std::runtime_error("Cannot write " + path.string());
    }
    return file;
}
} // namespace

TlsFiles::TlsFiles(const std::filesystem::path& folder, ServerKeyKind keyKind)
    : caCertificate(folder / "ca.pem")
    , certificate(folder / "server.pem")
    , key(folder / "server-key.pem") {
    std::filesystem::create_directories(folder);
    const TestCertificateAuthority authority;
    // The temporary stream is closed at the end of this statement, so the file is complete from
    // here on.
    std::ofstream(caCertificate) << authority.certificatePem();
    const TlsIdentity identity =
        authority.issueServerCertificate({"127.0.0.1", "localhost"}, keyKind);
    // Each unique_ptr closes its file when the condition has been evaluated. The null cipher
    // writes the key unencrypted, so it can be loaded without a passphrase.
    if (PEM_write_X509(openForWriting(certificate).get(), identity.certificate.get()) != 1 ||
        PEM_write_PrivateKey(openForWriting(key).get(), identity.key.get(), nullptr, nullptr, 0,
                             nullptr, nullptr) != 1) {
        throw std::runtime_error("Cannot write the test certificate");
    }
}
