// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/common/request_json.h"

#include "core/common/errors.h"

#include <string>

namespace korrowin::server::common {

// Parses a request body and throws InvalidInput for each way it can fail, with the nesting limit
// applied by a callback during parsing, before a deep value has been built.
nlohmann::json parseRequestObject(std::string_view body) {
    using Event = nlohmann::json::parse_event_t;
    // Called before each list or object is built, with the number of them it sits in.
    const nlohmann::json::parser_callback_t refuseDeepNesting = [](int depth, Event event,
                                                                   const nlohmann::json&) {
        // The outermost object starts at depth 0, so sixteen levels have depths 0 to 15 and the
        // seventeenth, at depth 16, is refused.
        if ((event == Event::object_start || event == Event::array_start) &&
            depth >= maximumRequestDepth) {
            throw InvalidInput("The request body nests deeper than " +
                               std::to_string(maximumRequestDepth) + " levels");
        }
        // Returning false would silently drop the value from the result.
        return true;
    };
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(body, refuseDeepNesting);
    } catch (const nlohmann::json::exception&) {
        // The InvalidInput from the callback is not a JSON library exception, so it passes this
        // handler with its own message.
        throw InvalidInput("The request body is not valid JSON");
    }
    if (!parsed.is_object()) {
        throw InvalidInput("The request body must be a JSON object");
    }
    return parsed;
}

} // namespace korrowin::server::common
