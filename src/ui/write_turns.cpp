/*
 * Lets one coroutine at a time hold a turn; the Turn's destructor frees it and emits the signal
 * that waiters suspend on.
 */
#include "ui/write_turns.h"

#include <qcoro/qcorosignal.h>
#include <utility>

WriteTurns::Turn::Turn(WriteTurns* turns)
    : turns(turns) {
    turns->taken = true;
}

WriteTurns::Turn::Turn(Turn&& other) noexcept
    : turns(std::exchange(other.turns, nullptr)) {}

WriteTurns::Turn::~Turn() {
    if (turns) {
        turns->taken = false;
        emit turns->givenBack();
    }
}

QCoro::Task<WriteTurns::Turn> WriteTurns::take() {
    // Checked again after each signal, since another waiter may have taken the turn first.
    while (taken) {
        co_await qCoro(this, &WriteTurns::givenBack);
    }
    co_return Turn(this);
}

WriteTurns& longWriteTurns() {
    static auto* turns = new WriteTurns();
    return *turns;
}
