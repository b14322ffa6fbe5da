// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>
#include <vector>

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct EvpPkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Pointer = std::unique_ptr<X509, X509Free>;
using KeyPointer = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;

// A server's certificate with its private key.
struct TlsIdentity {
    X509Pointer certificate;
    KeyPointer key;
};

// The kind of key a server certificate carries. Which TLS 1.2 cipher suites a server can
// negotiate at all depends on it (RSA key exchange needs an RSA key).
enum class ServerKeyKind { ecP256, rsa2048 };

// A throwaway certificate authority made in memory for one test run: nothing is written to disk
// and nothing outside the test trusts it.
class TestCertificateAuthority {
public:
    TestCertificateAuthority();

    // The CA certificate in PEM form, for a client to trust.
    std::string certificatePem() const;

    // A server certificate for the given names: IP addresses become IP entries of the subject
    // alternative name, everything else DNS entries.
    TlsIdentity issueServerCertificate(const std::vector<std::string>& hostNames,
                                       ServerKeyKind keyKind = ServerKeyKind::ecP256) const;

private:
    TlsIdentity authority;
};
