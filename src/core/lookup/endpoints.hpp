#pragma once
// The service addresses and the User-Agent the program talks to, fixed at build time.
#include <string>
#include <string_view>

#include "core/lookup/lookup_services.hpp"

namespace vigilor {

inline constexpr std::string_view PROGRAM_VERSION = "1.1.1";

// "<project page> author: tessaron - vigilor/<version>", sent to zKillboard only.
std::string user_agent_for(std::string_view project_page);

// ESI and zKillboard bases from the build settings, with the User-Agent above.
Endpoints default_endpoints();

}  // namespace vigilor
