#pragma once
// The strict JSON reading layer of the ESI and zKillboard answers (the data files have
// their own pull reader, json_pull.hpp).
//
// parse_strict accepts one JSON value followed by nothing but white space, with valid UTF-8,
// nesting at most 256 deep and no key given twice in any object. The typed accessors then
// enforce exact kinds: integers without fraction, exponent or (for unsigned) sign and within
// range; booleans only true/false. Optional keys read a missing key or null as absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/records/result.hpp"

namespace vigilor::json {

using Value = nlohmann::json;

Result<Value, std::string> parse_strict(std::string_view text);

std::optional<uint64_t> as_u64(const Value& v);
std::optional<uint16_t> as_u16(const Value& v);
std::optional<uint8_t> as_u8(const Value& v);
std::optional<int64_t> as_i64(const Value& v);
std::optional<double> as_f64(const Value& v);  // integers accepted and converted
std::optional<bool> as_bool(const Value& v);
std::optional<std::string> as_string(const Value& v);

// A member of an object: nullptr when the object lacks the key.
const Value* member(const Value& object, std::string_view key);
// A member that is present and not null; nullptr otherwise.
const Value* present(const Value& object, std::string_view key);

}  // namespace vigilor::json
