#pragma once

// The ticket outbox is taken in turn: the numbering (a new number and its
// shelf, row and outbox record), the deletion of a row's tickets and the
// upload of a batch each hold the turn for their whole step. So a row
// deleted while its ticket is being uploaded is deleted on the server after
// the upload, never before it, and a ticket never reaches the server for a
// row that was deleted first.
//
// Holding the turn is scoped: the turn is taken when the object is made and
// given back when it goes. The GUI thread waits for it with its windows
// drawn and input swallowed (a cycle that holds the turn may hop to the GUI
// thread); another thread just waits. One thread may take it again while it
// holds it. Once the program exits a wait gives up: held() is false.
class TicketOutboxTurn {
public:
    TicketOutboxTurn();
    ~TicketOutboxTurn();
    TicketOutboxTurn(const TicketOutboxTurn&) = delete;
    TicketOutboxTurn& operator=(const TicketOutboxTurn&) = delete;

    bool held() const { return m_held; }

    // Some thread holds the turn (for tests and log lines).
    static bool isTaken();

private:
    bool m_held = false;
};
