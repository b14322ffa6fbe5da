// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korrowin::server::commands {

// "--name value" pairs after the command word. Unknown names are an error, so that a typo does
// not silently fall back to a default.
class Options {
public:
    Options(const std::vector<std::string>& arguments, const std::vector<std::string>& known);

    std::optional<std::string> get(const std::string& name) const;
    std::string required(const std::string& name) const;
    std::string getOr(const std::string& name, const std::string& fallback) const;
    long number(const std::string& name, long fallback) const;

private:
    std::map<std::string, std::string> values;
};

} // namespace korrowin::server::commands
