// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

// Marks that a flow of which only one may run at a time is running: a second click while the
// first still reads, shows its dialog or writes starts nothing. A flow takes the flag for as long
// as it holds the returned Hold; the mark lives in shared memory, so a Hold that outlives the
// flag's owner (a flow still finishing after its window closed) releases nothing it must not.
class ExclusiveFlag {
public:
    class Hold {
    public:
        Hold() = default;
        ~Hold() { release(); }
        Hold(Hold&& other) noexcept
            : taken(std::move(other.taken)) {}
        Hold& operator=(Hold&& other) noexcept {
            if (this != &other) {
                release();
                taken = std::move(other.taken);
            }
            return *this;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        // False when another flow held the flag already.
        explicit operator bool() const { return taken != nullptr; }
        // Gives the flag back before the flow ends, for a flow whose last steps may overlap the
        // next one.
        void release() {
            if (taken) {
                *taken = false;
                taken.reset();
            }
        }

    private:
        friend class ExclusiveFlag;
        explicit Hold(std::shared_ptr<bool> taken)
            : taken(std::move(taken)) {}
        std::shared_ptr<bool> taken;
    };

    [[nodiscard]] Hold tryTake() {
        if (*taken) {
            return {};
        }
        *taken = true;
        return Hold(taken);
    }
    bool isTaken() const { return *taken; }

private:
    std::shared_ptr<bool> taken = std::make_shared<bool>(false);
};
