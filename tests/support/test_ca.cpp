/*
 * Makes a short-lived certificate authority and a server certificate by running openssl in a fresh
 * temporary directory. The accessor's static object does the work in its constructor on the first
 * call and deletes the directory in its destructor.
 */
#include "test_ca.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vigilor::testing {
namespace {

namespace fs = std::filesystem;

struct CertificateDir {
    fs::path dir;
    TestCertificates files;

    CertificateDir() {
        std::string pattern = (fs::temp_directory_path() / "vigilor-ca-XXXXXX").string();
        // mkdtemp() replaces the X characters in place, so pattern then holds the real directory
        // name.
        if (!::mkdtemp(pattern.data())) return;
        dir = pattern;
        // The temporary stream closes at the end of this statement, so the extension file is
        // complete before openssl reads it.
        std::ofstream(dir / "server.ext") << "basicConstraints=CA:FALSE\n"
                                             "keyUsage=digitalSignature,keyEncipherment\n"
                                             "extendedKeyUsage=serverAuth\n"
                                             "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
        const std::string d = dir.string();
        const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string script =
            "cd '" + d + "' && "
            "openssl req -x509 " + key + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Vigilor Test CA'"
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && "
            "openssl req " + key + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1' && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
            " -extfile server.ext -out server.pem";
        if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0) return;
        // Reached only when the whole chain of commands succeeded, so the paths are set together
        // or not at all.
        files = {(dir / "ca.pem").string(), (dir / "server.pem").string(), (dir / "server.key").string()};
    }
    ~CertificateDir() {
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
};

}  // namespace

const TestCertificates& test_certificates() {
    static CertificateDir made;
    return made.files;
}

}  // namespace vigilor::testing
