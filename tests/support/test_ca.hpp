#pragma once
// A throw-away certificate authority made at run time, and a server certificate for
// 127.0.0.1 and localhost signed by it. Made once per test process, removed at exit.
#include <string>

namespace vigilor::testing {

struct TestCertificates {
    std::string ca_file;    // give this to the client as its trust anchor
    std::string cert_file;  // the server's certificate
    std::string key_file;   // the server's private key
};

// Empty paths when the openssl command failed.
const TestCertificates& test_certificates();

}  // namespace vigilor::testing
