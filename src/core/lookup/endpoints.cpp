/*
 * Joins the build's two service addresses with a User-Agent string made from the project page and
 * the program version.
 */
#include "core/lookup/endpoints.hpp"

namespace vigilor {

std::string user_agent_for(std::string_view project_page) {
    std::string agent(project_page);
    agent += " author: tessaron - vigilor/";
    agent += PROGRAM_VERSION;
    return agent;
}

Endpoints default_endpoints() {
    return Endpoints{VIGILOR_ESI_BASE, VIGILOR_ZKILL_BASE, user_agent_for(VIGILOR_PROJECT_PAGE)};
}

}  // namespace vigilor
