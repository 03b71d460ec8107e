#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class StoreContext;

// A restore never takes the ticket numbers back. An archive is older than
// the running program's data: its counters are lower, it holds fewer
// numbers, and its outbox may still hold tickets the program has since sent,
// sold, deleted or moved. Restored as they are, the next scan would issue a
// number the server holds, and the upload would bring a sold ticket back.
//
// So what the running program knows of its numbers is read before its store
// is closed, and once the archive's store and settings are in place:
// - the held numbers are those of both;
// - every shelf counter, and the simple counter, is the higher of the two;
// - an outbox record of the archive whose number the program knew but no
//   longer queues (sent, sold, deleted, moved) goes; one the program still
//   queues takes the program's shelf; one of a number the program never knew
//   stays (an archive from another computer);
// - the follow-up server steps the program left stay to be made.
class RestoreTicketNumbers {
public:
    RestoreTicketNumbers() = delete;

    struct Held {
        QString number;
        QString prefix;
        QString source;
        QDateTime noted;
        QString sku;
    };
    struct FollowUp {
        QString number;
        QString sku;
        QString ticketId;
        QString toLocation;
        QDateTime noted;
    };
    // What the running program knows, read from its store.
    struct Running {
        QList<Held> held;
        QHash<QString, qint64> counterOfShelfId;
        QHash<QString, qint64> counterOfCode;
        qint64 simpleCounter = 0;
        QHash<QString, QString> queuedShelf;  // number in the outbox -> its shelf
        QSet<QString> rowNumbers;             // numbers on rows of the scan list
        QList<FollowUp> followUps;
    };

    // Before the running program's store closes (GUI thread; none when it
    // is not open). A store that cannot be read (the reason logged) gives
    // what could be read: a damaged store never stops a restore.
    static Running read(StoreContext* running);
    // After the archive's store (in `storeFolder`, closed for the program)
    // and settings are in place: its ticket numbers made to cover the
    // running program's. `storeRestored` false: the store was not replaced,
    // only the simple counter is kept from moving back. False with the
    // reason in *why.
    static bool keep(const Running& running, const QString& storeFolder, bool storeRestored, QString* why);
};
