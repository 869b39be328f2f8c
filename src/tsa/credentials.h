#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>

namespace brimlo::tsa {

struct Credentials {
    EVP_PKEY* key = nullptr; // the time-stamping key
    X509* cert = nullptr;    // the time-stamping certificate
    X509* caCert = nullptr;
    std::string caCertPath;
    std::string tsaCertPath;
    Credentials() = default;
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;
    ~Credentials();
};

// Loads the credentials from dataDir, creating the folder, the CA and the certificate when absent.
bool loadOrCreateCredentials(const std::string& dataDir, Credentials& out, std::string* error);

} // namespace brimlo::tsa
