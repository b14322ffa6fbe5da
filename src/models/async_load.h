// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>

// A list the window loads: still loading, failed with an error text, or loaded. A loaded value is
// shared read-only with the views that draw it, so handing a register of 100,000 rows to the
// table copies nothing.
template <typename T> class AsyncLoad {
public:
    static AsyncLoad loading() { return AsyncLoad(Loading{}); }
    static AsyncLoad failed(std::string error) { return AsyncLoad(Failed{std::move(error)}); }
    static AsyncLoad loaded(T value) {
        return AsyncLoad(std::make_shared<const T>(std::move(value)));
    }

    bool isLoading() const { return std::holds_alternative<Loading>(state); }
    // The error text of a failed load; null otherwise.
    const std::string* error() const {
        const auto* failed = std::get_if<Failed>(&state);
        return failed ? &failed->error : nullptr;
    }
    // The loaded value; null while loading or after a failure.
    std::shared_ptr<const T> value() const {
        const auto* loaded = std::get_if<std::shared_ptr<const T>>(&state);
        return loaded ? *loaded : nullptr;
    }

private:
    struct Loading {};
    struct Failed {
        std::string error;
    };
    using State = std::variant<Loading, Failed, std::shared_ptr<const T>>;

    explicit AsyncLoad(State initial)
        : state(std::move(initial)) {}

    State state;
};
