/*
 * Makes a private certificate authority and a server certificate signed by it, for TLS on the
 * local machine, and writes them as PEM files. Generate() builds the authority first, since the
 * server certificate takes its issuer name, key identifier and signature from it. The authority's
 * key stays in memory and is gone when Generate() returns, so nothing more can be signed with it,
 * and another run makes a new authority that clients must trust anew. A failed OpenSSL or file
 * step throws.
 */
#include "LocalCertificateAuthority.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace kanafall::server {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

void Require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("TLS set-up: ") + what);
}

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Require(key != nullptr, "cannot make a key");
    return key;
}

// A "hash" value is computed from the public key of cert and "keyid" is read from the issuer's key
// identifier, so both must be set before. For a self-signed certificate, issuer and cert are the
// same.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Require(ext != nullptr, "bad certificate extension");
    bool added = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext() stores a copy, so this one is freed whether or not it was added.
    X509_EXTENSION_free(ext);
    Require(added, "cannot add certificate extension");
}

// Fills in what both certificates share. The caller must still set the issuer, add extensions and
// sign.
CertPtr NewCertificate(EVP_PKEY* key, const char* commonName, int days) {
    CertPtr cert(X509_new(), X509_free);
    Require(cert != nullptr, "out of memory");
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    Require(X509_set_version(cert.get(), 2) == 1, "version");
    unsigned char serial[16];
    Require(RAND_bytes(serial, sizeof serial) == 1, "random serial");
    serial[0] &= 0x7F;  // serial numbers are positive
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    Require(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr,
            "serial");
    BN_free(number);
    // Valid from an hour ago, so a client whose clock is a little behind accepts it.
    Require(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "validity");
    Require(X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(days) * 86400) != nullptr,
            "validity");
    Require(X509_set_pubkey(cert.get(), key) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Kanafall local server"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    return cert;
}

void WriteFile(const std::filesystem::path& file, mode_t mode, const std::function<bool(FILE*)>& write) {
    std::filesystem::path temp = file;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    Require(fd >= 0, "cannot create a file in the TLS folder");
    // From here the stream owns the descriptor and fclose() closes both.
    FILE* out = fdopen(fd, "w");
    if (out == nullptr) {
        ::close(fd);
        Require(false, "cannot open a file in the TLS folder");
    }
    // fflush() must come before fsync(), which only reaches what stdio has handed to the system.
    bool ok = write(out) && std::fflush(out) == 0 && ::fsync(fd) == 0;
    // fclose() stands first so that it runs even after a failed write.
    ok = std::fclose(out) == 0 && ok;
    Require(ok, "cannot write a file in the TLS folder");
    // The temporary file lies in the same folder, so the rename replaces the old file in one step
    // and readers see no half-written one.
    std::filesystem::rename(temp, file);
}

}  // namespace

void LocalCertificateAuthority::Generate(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all);

    KeyPtr caKey = NewKey();
    CertPtr ca = NewCertificate(caKey.get(), "Kanafall local CA", CA_DAYS);
    Require(X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) == 1, "issuer");
    // pathlen:0 lets this authority sign server certificates but no further authorities.
    AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers the fields and extensions; it returns the
    // signature's length, hence > 0.
    Require(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "cannot sign the CA");

    KeyPtr serverKey = NewKey();
    CertPtr server = NewCertificate(serverKey.get(), "localhost", SERVER_DAYS);
    Require(X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get())) == 1, "issuer");
    AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    // Clients compare the host they connect to with these names, so another address or host name
    // would fail the check.
    AddExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    AddExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    Require(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "cannot sign the server certificate");

    // Written without a passphrase, so the file mode is what keeps the key private.
    WriteFile(directory / "server.key", 0600, [&](FILE* out) {
        return PEM_write_PrivateKey(out, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    WriteFile(directory / "server.pem", 0644,
              [&](FILE* out) { return PEM_write_X509(out, server.get()) == 1; });
    WriteFile(directory / "ca.pem", 0644, [&](FILE* out) { return PEM_write_X509(out, ca.get()) == 1; });
}

}  // namespace kanafall::server
