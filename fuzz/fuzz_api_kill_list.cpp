// Fuzzes the reader of zKillboard's kill and loss lists, with and without the whole killmail
// embedded in each entry (the seeds hold both forms).
#include <string>

#include "core/lookup/api.hpp"
#include "fuzz_common.hpp"

namespace {

// Stands in for the network: remembers the one request it was given and answers nothing.
class OneRequest : public vigilor::HttpClient {
public:
    vigilor::Result<vigilor::HttpResponse, vigilor::HttpError> send(const vigilor::HttpRequest& request) override {
        ++sent;
        url = request.url;
        return vigilor::Err{vigilor::HttpError{vigilor::HttpError::Kind::Request, "no network here"}};
    }
    int sent = 0;
    std::string url;
};

// A killmail hash as zKillboard writes it, judged here on its own: forty hexadecimal digits.
bool forty_hex_digits(const std::string& hash) {
    if (hash.size() != 40) return false;
    for (const char c : hash) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !letter) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vigilor::fuzz::check;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto refs = vigilor::parse_kill_references(text);
    if (!refs) return 0;
    vigilor::fuzz::check_is_json(text);
    // Whatever the list said, only a killmail hash may go on to an address: a hash is taken
    // exactly when it is forty hexadecimal digits; any other never reaches the network, and a
    // taken one lands in the killmail's address as it stands.
    const vigilor::Endpoints ep{"https://esi.fuzz", "https://zkill.fuzz", "fuzz"};
    for (const auto& ref : *refs) {
        const bool hash = vigilor::is_killmail_hash(ref.zkb.hash);
        check(hash == forty_hex_digits(ref.zkb.hash));
        OneRequest http;
        const auto mail = vigilor::fetch_killmail(http, ep, ref.killmail_id, ref.zkb.hash);
        check(!mail);
        if (!hash) {
            check(http.sent == 0 && mail.error().kind == vigilor::ApiError::Kind::Request);
            continue;
        }
        check(http.sent == 1);
        check(http.url == ep.esi_base + "/killmails/" + std::to_string(ref.killmail_id) + "/" + ref.zkb.hash + "/");
    }
    return 0;
}
