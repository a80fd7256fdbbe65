// Kill lists as newer zKillboard answers give them: each entry carries the whole ESI
// killmail beside its `zkb` block.
#include <nlohmann/json.hpp>

#include "dataset.hpp"

namespace vigilor::standin {
namespace {

using Json = nlohmann::ordered_json;

std::string embedded_list(const std::string& list, const Dataset& data) {
    Json entries = Json::parse(list);
    for (Json& entry : entries) {
        auto mail = data.killmails.find(entry.at("killmail_id").get<std::uint64_t>());
        if (mail == data.killmails.end()) continue;
        Json whole = Json::parse(mail->second.body);
        whole["zkb"] = entry.at("zkb");
        entry = std::move(whole);
    }
    return entries.dump();
}

}  // namespace

void embed_killmails(Dataset& data) {
    for (auto* lists : {&data.kills, &data.losses})
        for (auto& [id, list] : *lists) list = embedded_list(list, data);
}

}  // namespace vigilor::standin
