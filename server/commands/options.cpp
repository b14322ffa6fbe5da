// SPDX-License-Identifier: GPL-3.0-or-later

#include "options.h"

#include <algorithm>
#include <stdexcept>

namespace korrowin::server::commands {

// Reads command line arguments as pairs of "--name" and value, and keeps every value of a name in
// the order given. Construction refuses unknown names and a missing last value, so the getters
// only meet known names. After "--name a --name b", get returns "b" while all returns both.
Options::Options(const std::vector<std::string>& arguments, const std::vector<std::string>& known) {
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& flag = arguments[i];
        // A flag without the dashes becomes an empty name, which the search below refuses unless
        // known lists one.
        const std::string name = flag.starts_with("--") ? flag.substr(2) : "";
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            throw std::invalid_argument("Unknown option: " + flag);
        }
        if (i + 1 >= arguments.size()) {
            throw std::invalid_argument("Option " + flag + " needs a value");
        }
        values[name].push_back(arguments[i + 1]);
    }
}

std::optional<std::string> Options::get(const std::string& name) const {
    const auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional(found->second.back());
}

std::string Options::required(const std::string& name) const {
    const auto value = get(name);
    if (!value) {
        throw std::invalid_argument("Option --" + name + " is required");
    }
    return *value;
}

std::string Options::getOr(const std::string& name, const std::string& fallback) const {
    return get(name).value_or(fallback);
}

long Options::number(const std::string& name, long fallback) const {
    const auto value = get(name);
    if (!value) {
        return fallback;
    }
    std::size_t used = 0;
    // stol stops at the first character it cannot use: "12x" gives 12 with used at 2 of 3, hence
    // the length check. It throws by itself when there are no digits or the number overflows a
    // long.
    const long parsed = std::stol(*value, &used);
    if (used != value->size()) {
        throw std::invalid_argument("Option --" + name + " needs a whole number");
    }
    return parsed;
}

std::vector<std::string> Options::all(const std::string& name) const {
    const auto found = values.find(name);
    return found == values.end() ? std::vector<std::string>{} : found->second;
}

} // namespace korrowin::server::commands
