// SPDX-License-Identifier: GPL-3.0-or-later

#include "test_certificate_authority.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {
// Makes a self-signed CA in memory and issues server certificates signed by it, using OpenSSL. The
// constructor and issueServerCertificate follow the same path: make a key, fill in a bare
// certificate, set the issuer name, add extensions and sign. Signing has to come last, since the
// signature covers everything set before it. A failed check throws std::runtime_error naming the
// step, so a test stops there and not later in a handshake.
void require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("Test certificate: ") + what + " failed");
    }
}

KeyPointer newKey(ServerKeyKind kind = ServerKeyKind::ecP256) {
    KeyPointer key(kind == ServerKeyKind::rsa2048 ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"));
    require(key != nullptr, "key generation");
    return key;
}

bool isIpAddress(const std::string& name) {
    unsigned char address[16];
    return inet_pton(AF_INET, name.c_str(), address) == 1 ||
           inet_pton(AF_INET6, name.c_str(), address) == 1;
}

void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    // The context names both certificates because some values are computed from them: "hash" reads
    // the subject's public key, "keyid" the issuer's key identifier.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    require(extension != nullptr, "extension");
    // X509_add_ext stores a copy, at the end because of -1, so the original is still freed here.
    require(X509_add_ext(certificate, extension, -1) == 1, "adding an extension");
    X509_EXTENSION_free(extension);
}

// A certificate valid from an hour ago for a day, with a random serial number.
X509Pointer newCertificate(EVP_PKEY* key, const std::string& commonName) {
    X509Pointer certificate(X509_new());
    require(certificate != nullptr, "X509_new");
    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    require(RAND_bytes(serial, sizeof serial) == 1, "serial number");
    // With the top bit clear, the positive number needs no extra leading zero byte in DER and
    // stays within 16 bytes; a first byte of 0xFF becomes 0x7F.
    serial[0] &= 0x7F;
    BIGNUM* serialNumber = BN_bin2bn(serial, sizeof serial, nullptr);
    // Writes into the certificate's own serial field, which leaves the BIGNUM to be freed here.
    BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(certificate.get()));
    BN_free(serialNumber);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    // This pointer belongs to the certificate, so adding the entry changes the certificate
    // directly and nothing is freed.
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    return certificate;
}
} // namespace

TestCertificateAuthority::TestCertificateAuthority() {
    authority.key = newKey();
    authority.certificate = newCertificate(authority.key.get(), "Korrowin Test CA");
    X509* certificate = authority.certificate.get();
    // Issuer and subject are the same name, which makes this a root.
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Needs the public key that newCertificate has set. Server certificates later copy this
    // identifier into their authority key identifier.
    addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    // X509_sign returns the signature's size, hence the test for more than zero.
    require(X509_sign(certificate, authority.key.get(), EVP_sha256()) > 0, "signing the CA");
}

std::string TestCertificateAuthority::certificatePem() const {
    BIO* memory = BIO_new(BIO_s_mem());
    require(PEM_write_bio_X509(memory, authority.certificate.get()) == 1, "PEM encoding");
    char* data = nullptr;
    const long length = BIO_get_mem_data(memory, &data);
    // The data still belongs to the BIO, so it is copied before BIO_free releases it.
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(memory);
    return pem;
}

TlsIdentity
TestCertificateAuthority::issueServerCertificate(const std::vector<std::string>& hostNames,
                                                 ServerKeyKind keyKind) const {
    TlsIdentity server;
    server.key = newKey(keyKind);
    const std::string commonName = hostNames.empty() ? "server" : hostNames.front();
    server.certificate = newCertificate(server.key.get(), commonName);
    X509* certificate = server.certificate.get();
    X509* issuer = authority.certificate.get();
    // A client finds the issuer by name, so this must equal the CA's subject exactly.
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer));

    std::string alternativeNames;
    for (const auto& host : hostNames) {
        if (!alternativeNames.empty()) {
            alternativeNames += ',';
        }
        alternativeNames += isIpAddress(host) ? "IP:" : "DNS:";
        alternativeNames += host;
    }
    addExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE");
    // An RSA key may also carry the client's secret in RSA key exchange.
    addExtension(certificate, issuer, NID_key_usage,
                 keyKind == ServerKeyKind::rsa2048 ? "critical,digitalSignature,keyEncipherment"
                                                   : "critical,digitalSignature");
    addExtension(certificate, issuer, NID_ext_key_usage, "serverAuth");
    addExtension(certificate, issuer, NID_subject_alt_name, alternativeNames);
    addExtension(certificate, issuer, NID_authority_key_identifier, "keyid:always");
    // Signed with the CA's key, not the server's own, so that trusting the CA is enough to accept
    // it.
    require(X509_sign(certificate, authority.key.get(), EVP_sha256()) > 0, "signing");
    return server;
}
