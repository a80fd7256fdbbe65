#pragma once
// The paths of each service and what they answer from the data set.
#include <httplib.h>

#include "dataset.hpp"

namespace vigilor::standin {

constexpr const char* json_type = "application/json";

// ESI paths, with or without a version prefix such as /latest or /v1.
void add_esi_routes(httplib::Server& server, const Dataset& data, std::size_t ids_limit);
// zKillboard API paths; each must end in "/" and carry no query string.
void add_zkill_routes(httplib::Server& server, const Dataset& data);
// zKillboard refuses a query string with 403; true when it answered so.
bool reject_query(const httplib::Request& req, httplib::Response& res);

}  // namespace vigilor::standin
