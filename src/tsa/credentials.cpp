/*
 * Loads, or creates on first use, a time-stamping authority's keys in a data folder. They are a
 * self-signed P-256 CA and a P-256 signing certificate issued by it for timestamping, all kept as
 * PEM files. Existing files are used when the signing key, the signing certificate and the CA
 * certificate are all present. Otherwise a new set is generated and each of the four files is
 * written through writeAtomically. Credentials owns the three OpenSSL objects it returns; the CA
 * key is written to disk but not kept in memory.
 */
#include "credentials.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brimlo::tsa {
namespace fs = std::filesystem;

Credentials::~Credentials() {
    // The OpenSSL free functions accept null, so a partly filled Credentials can be destroyed.
    EVP_PKEY_free(key);
    X509_free(cert);
    X509_free(caCert);
}

namespace {

// Ten years of 365 days, leap days not counted.
constexpr long kValiditySeconds = 10L * 365 * 24 * 3600;

// Returns false so a caller can write return setError(...) in one step.
bool setError(std::string* error, const std::string& text) {
    if (error != nullptr)
        *error = text;
    return false;
}

EVP_PKEY* newKey() {
    return EVP_EC_gen("P-256");
}

bool addExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are both given because the authority key identifier copies the issuer's
    // subject key identifier.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr)
        return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

X509* makeCert(EVP_PKEY* subjectKey, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
    X509* cert = X509_new();
    if (cert == nullptr)
        return nullptr;
    // Version value 2 denotes an X.509 v3 certificate, which the extensions below require.
    bool ok = X509_set_version(cert, 2) == 1;
    BIGNUM* bn = BN_new();
    // A random serial of 127 bits stays positive and fits well within 20 octets.
    ok = ok && bn != nullptr && BN_rand(bn, 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
         BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
    // A day of slack for clocks that run behind.
    ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert), -24 * 3600) != nullptr &&
         X509_gmtime_adj(X509_getm_notAfter(cert), kValiditySeconds) != nullptr;
    X509_NAME* name = X509_get_subject_name(cert);
    ok = ok &&
         X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Brimlo"), -1, -1,
                                    0) == 1 &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                                    -1, 0) == 1;
    // With no issuer the certificate is self-signed: its issuer name is its own subject, and the
    // caller passes the subject's own key as issuerKey.
    X509* signer = issuer != nullptr ? issuer : cert;
    ok = ok && X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1 && X509_set_pubkey(cert, subjectKey) == 1;
    if (ca) {
        ok = ok && addExt(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExt(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             addExt(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        ok = ok && addExt(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExt(cert, signer, NID_key_usage, "critical,digitalSignature,nonRepudiation") &&
             addExt(cert, signer, NID_ext_key_usage, "critical,timeStamping") &&
             addExt(cert, signer, NID_subject_key_identifier, "hash") &&
             addExt(cert, signer, NID_authority_key_identifier, "keyid:always");
    }
    ok = ok && X509_sign(cert, issuerKey, EVP_sha256()) > 0;
    // Any failed step frees the partial certificate and gives nullptr.
    if (!ok) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

// Written beside the target and renamed, so a crash never leaves half a key.
template <typename Writer> bool writeAtomically(const fs::path& path, mode_t mode, Writer write) {
    // The temporary name is the target plus ".tmp". The mode is set before any content is written,
    // and the flush and fsync come before the rename, so the renamed file already holds its data.
    std::string tmp = path.string() + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr)
        return false;
    ::fchmod(fileno(f), mode);
    bool ok = write(f);
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok)
        ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed and an existing target is left untouched.
    if (!ok)
        std::remove(tmp.c_str());
    return ok;
}

bool writeKey(const fs::path& path, EVP_PKEY* key) {
    // The private key is written in plain PEM with no cipher, readable only by the owner.
    return writeAtomically(
        path, 0600, [&](FILE* f) { return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1; });
}
bool writeCert(const fs::path& path, X509* cert) {
    return writeAtomically(path, 0644, [&](FILE* f) { return PEM_write_X509(f, cert) == 1; });
}

EVP_PKEY* readKey(const fs::path& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return key;
}
X509* readCert(const fs::path& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return nullptr;
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return cert;
}

} // namespace

// The CA key is not checked or read on load, and only the signing key is matched to its
// certificate. After a read failure out may hold some objects, which its destructor frees.
bool loadOrCreateCredentials(const std::string& dataDir, Credentials& out, std::string* error) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec)
        return setError(error, "cannot create data folder " + dataDir + ": " + ec.message());
    const fs::path dir(dataDir);
    const fs::path caKeyPath = dir / "ca.key.pem", caCertPath = dir / "ca.cert.pem";
    const fs::path keyPath = dir / "tsa.key.pem", certPath = dir / "tsa.cert.pem";
    out.caCertPath = caCertPath.string();
    out.tsaCertPath = certPath.string();

    if (fs::exists(keyPath) && fs::exists(certPath) && fs::exists(caCertPath)) {
        out.key = readKey(keyPath);
        out.cert = readCert(certPath);
        out.caCert = readCert(caCertPath);
        if (out.key == nullptr || out.cert == nullptr || out.caCert == nullptr)
            return setError(error, "cannot read the credentials in " + dataDir);
        if (X509_check_private_key(out.cert, out.key) != 1)
            return setError(error, "the time-stamping key does not match its certificate in " + dataDir);
        return true;
    }

    // The CA key is needed only to sign both certificates; it is freed on every path below.
    EVP_PKEY* caKey = newKey();
    out.key = newKey();
    if (caKey == nullptr || out.key == nullptr) {
        EVP_PKEY_free(caKey);
        return setError(error, "cannot generate keys");
    }
    out.caCert = makeCert(caKey, "Brimlo Time-Stamp CA", nullptr, caKey, true);
    // The signing certificate is issued only when the CA certificate exists, so the CA's subject
    // can serve as its issuer.
    out.cert =
        out.caCert != nullptr ? makeCert(out.key, "Brimlo Time-Stamp Authority", out.caCert, caKey, false) : nullptr;
    // The signing certificate is written last: its presence marks a complete set.
    bool ok = out.cert != nullptr && writeKey(caKeyPath, caKey) && writeCert(caCertPath, out.caCert) &&
              writeKey(keyPath, out.key) && writeCert(certPath, out.cert);
    EVP_PKEY_free(caKey);
    if (!ok)
        return setError(error, "cannot create the credentials in " + dataDir);
    return true;
}

} // namespace brimlo::tsa
