/*
 * Generates two P-256 key pairs in memory, self-signs a CA certificate with one and uses that CA
 * to sign a server certificate for the other. Both certificates start from the same unsigned
 * template, then get their issuer, extensions and signature, in that order. The CA must be
 * finished first, since the server certificate takes its issuer name and key identifier from it.
 * Any failed step that is checked ends in an error string carrying OpenSSL's own reason.
 */
#include "tls.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace vigilor::standin {
namespace {

// Takes the oldest queued error and then empties the queue, so a later failure can't report a
// stale reason. With an empty queue the result is just `what`.
std::string openssl_error(const char* what) {
    std::string text = what;
    unsigned long code = ERR_get_error();
    if (code != 0) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        text += ": ";
        text += buf;
    }
    ERR_clear_error();
    return text;
}

bool set_random_serial(X509* cert) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    bytes[0] &= 0x7f;  // keep the serial positive
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (bn == nullptr) return false;
    // Writes into the certificate's own serial field, so only the BIGNUM needs freeing.
    bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
    return ok;
}

// The context lets "hash" read the key of `cert` and "keyid" read the identifier of `issuer`, so
// both must already be set.
bool add_ext(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed on success and failure alike.
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate with the subject's common name and key, valid from an hour ago for a day.
CertPtr new_cert(const char* common_name, EVP_PKEY* key) {
    CertPtr cert(X509_new());
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !set_random_serial(cert.get())) return nullptr;
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24L * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Vigilor stand-in"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    if (X509_set_pubkey(cert.get(), key) != 1) return nullptr;
    return cert;
}

}  // namespace

Result<Credentials, std::string> make_credentials() {
    Credentials c;
    c.ca_key.reset(EVP_EC_gen("P-256"));
    c.server_key.reset(EVP_EC_gen("P-256"));
    if (!c.ca_key || !c.server_key) return Err{openssl_error("key generation failed")};

    c.ca_cert = new_cert("Vigilor stand-in CA", c.ca_key.get());
    if (!c.ca_cert) return Err{openssl_error("CA certificate failed")};
    X509* ca = c.ca_cert.get();
    // Issuer equal to subject makes the CA self-issued.
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    if (!add_ext(ca, ca, NID_basic_constraints, "critical,CA:TRUE") ||
        !add_ext(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !add_ext(ca, ca, NID_subject_key_identifier, "hash") ||
        X509_sign(ca, c.ca_key.get(), EVP_sha256()) == 0)
        return Err{openssl_error("CA certificate signing failed")};

    c.server_cert = new_cert("127.0.0.1", c.server_key.get());
    if (!c.server_cert) return Err{openssl_error("server certificate failed")};
    X509* srv = c.server_cert.get();
    X509_set_issuer_name(srv, X509_get_subject_name(ca));
    // Signing comes last because the signature covers the issuer and every extension.
    if (!add_ext(srv, ca, NID_basic_constraints, "critical,CA:FALSE") ||
        !add_ext(srv, ca, NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
        !add_ext(srv, ca, NID_ext_key_usage, "serverAuth") ||
        !add_ext(srv, ca, NID_subject_key_identifier, "hash") ||
        !add_ext(srv, ca, NID_authority_key_identifier, "keyid:always") ||
        !add_ext(srv, ca, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
        X509_sign(srv, c.ca_key.get(), EVP_sha256()) == 0)
        return Err{openssl_error("server certificate signing failed")};

    BIO* bio = BIO_new(BIO_s_mem());
    if (bio == nullptr || PEM_write_bio_X509(bio, ca) != 1) {
        BIO_free(bio);
        return Err{openssl_error("PEM encoding failed")};
    }
    char* data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    // `data` points into the BIO's buffer without a terminator, so copy by length before freeing
    // it.
    c.ca_pem.assign(data, static_cast<size_t>(len));
    BIO_free(bio);
    return c;
}

}  // namespace vigilor::standin
