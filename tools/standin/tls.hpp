#pragma once
// A throw-away certificate authority and a server certificate it signs, made in memory
// at start so that clients can trust the stand-in by its CA certificate alone.
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "core/records/result.hpp"

namespace vigilor::standin {

struct KeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct CertFree { void operator()(X509* c) const { X509_free(c); } };
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

struct Credentials {
    KeyPtr ca_key;
    CertPtr ca_cert;
    KeyPtr server_key;
    CertPtr server_cert;  // for 127.0.0.1 and localhost, signed by ca_cert
    std::string ca_pem;   // the CA certificate, PEM-encoded
};

// Makes a fresh CA and a server certificate valid for a day.
Result<Credentials, std::string> make_credentials();

}  // namespace vigilor::standin
