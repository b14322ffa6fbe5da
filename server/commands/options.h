// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korrowin::server::commands {

// "--name value" pairs after the command word. Unknown names are an error, so that a typo does
// not silently fall back to a default. A name given twice keeps its last value, or all of them
// for options that take several.
class Options {
public:
    Options(const std::vector<std::string>& arguments, const std::vector<std::string>& known);

    std::optional<std::string> get(const std::string& name) const;
    std::string required(const std::string& name) const;
    std::string getOr(const std::string& name, const std::string& fallback) const;
    long number(const std::string& name, long fallback) const;
    // Every value given, in order.
    std::vector<std::string> all(const std::string& name) const;

private:
    std::map<std::string, std::vector<std::string>> values;
};

} // namespace korrowin::server::commands
