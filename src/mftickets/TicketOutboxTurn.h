#pragma once
#include <QList>
#include <QSet>
#include <QString>

// The ticket outbox is taken in turn: the numbering (a new number and its
// shelf, row and outbox record) and the deletion of a row's tickets each hold
// the turn for their whole step; the upload holds it only for its local
// steps, reading its batch and applying the server's answer, never over its
// network call, so numbering never waits for a slow ticket server.
//
// While a batch is on its way its records are named here (beginUpload). A
// deletion that finds one of its records on its way removes it locally and
// hands its server deletion to the upload (handOverDeletion), which makes it
// after its own call (endUpload), so the ticket it delivered does not stay
// on the server. A ticket never reaches the server for a row that was
// deleted before its batch was read.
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

    // A ticket removed from the outbox while its upload was on its way.
    struct Deletion {
        QString number;
        QString sku;
    };
    // The upload's batch (its records' ticket numbers) is on its way. Under
    // the turn.
    static void beginUpload(const QSet<QString>& numbers);
    // Whether the record is on its way; if so its server deletion is left to
    // the upload. Under the turn.
    static bool handOverDeletion(const Deletion& deletion);
    // Whether the number is in the batch on its way. Under the turn.
    static bool isUploading(const QString& number);
    // The upload's answer is in: the deletions handed over meanwhile, in
    // order. Under the turn.
    static QList<Deletion> endUpload();

private:
    bool m_held = false;
};
