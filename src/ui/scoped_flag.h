#pragma once

#include <QObject>
#include <QPointer>

// Sets a flag of `owner` for the life of a flow and clears it when the flow ends, however it
// ends; should the owner be gone by then, there is nothing left to clear.
class ScopedFlag {
public:
    ScopedFlag(QObject* owner, bool& flag)
        : owner(owner)
        , flag(&flag) {
        flag = true;
    }
    ~ScopedFlag() {
        if (owner) {
            *flag = false;
        }
    }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    QPointer<QObject> owner;
    bool* flag;
};
