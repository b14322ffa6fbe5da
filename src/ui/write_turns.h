#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

// Turns for the window's two long writers, which write on different connections: an import holds
// the database in one transaction on the store thread for as long as it writes, and a sync run
// writes its upload confirmations and its download on the UI thread's connection. Whichever came
// second waited out the store's busy timeout (5 s, the window frozen when it was the sync) and
// then failed with "database is locked"; now it waits for its turn with the window running.
class WriteTurns : public QObject {
    Q_OBJECT
public:
    // Holds the turn for its life.
    class Turn {
    public:
        explicit Turn(WriteTurns* turns);
        Turn(Turn&& other) noexcept;
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;

    private:
        WriteTurns* turns;
    };

    bool isTaken() const { return taken; }
    // Resumes once nobody else holds the turn.
    QCoro::Task<Turn> take();

signals:
    void givenBack();

private:
    bool taken = false;
};

// The window's turns, for the life of the program.
WriteTurns& longWriteTurns();
