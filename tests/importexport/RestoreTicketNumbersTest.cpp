// Restoring an older backup never takes ticket numbers back: the held
// numbers are those of the archive and of the running program, every
// counter is the higher of the two, an outbox record the program has since
// settled does not come back, and the program's follow-up server steps stay.
#include "BackupTestSupport.h"

#include "mftickets/MFTicketSettings.h"

using namespace backuptest;

namespace {

class TicketNumbersRestored : public BackupTest {
protected:
    void shelf(const char* id, const char* code, qint64 counter) {
        auto* s = context()->insertNewObject<ShelfLocation>();
        s->setId(QLatin1String(id));
        s->setCode(QLatin1String(code));
        s->setName(QLatin1String(code));
        s->setStartat(1);
        s->setMaxcounter(1000);
        s->setCurrentcounter(counter);
        s->setCountingchanged(false);
    }
    void hold(std::initializer_list<const char*> numbers, const char* source = "issued") {
        for (const char* number : numbers) {
            auto* held = context()->insertNewObject<TicketNumberHeld>();
            held->setTicket_number(QLatin1String(number));
            held->setPrefix(QString::fromLatin1(number).left(2));
            held->setSource(QLatin1String(source));
            held->setNoted_date(QDateTime::currentDateTimeUtc());
        }
    }
    void queue(const char* number, const char* sku, const char* shelfCode) {
        auto* t = context()->insertNewObject<Tickets>();
        t->setTicket_number(QLatin1String(number));
        t->setSku(QLatin1String(sku));
        t->setLocationid(QLatin1String(shelfCode));
        t->setId(QStringLiteral("ID-") + QLatin1String(number));
        t->setGenerated_date(QDateTime::currentDateTimeUtc());
    }
    void unqueue(const char* number) {
        for (Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest())) {
            if (t->ticket_number() == QLatin1String(number)) context()->deleteObject(t);
        }
    }
    void release(const char* number) {
        for (TicketNumberHeld* h : context()->fetchObjects<TicketNumberHeld>(TicketNumberHeld::fetchRequest())) {
            if (h->ticket_number() == QLatin1String(number)) context()->deleteObject(h);
        }
    }
    void counter(const char* code, qint64 value) {
        for (ShelfLocation* s : context()->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest())) {
            if (s->code() == QLatin1String(code)) s->setCurrentcounter(value);
        }
    }

    // What the store file holds once reopened, as at the next start.
    struct Stored {
        QStringList held;
        QStringList counters;  // "code=counter"
        QStringList outbox;    // "number@shelf"
        QStringList followUps;
    };
    static Stored stored() {
        PersistentStore store(Paths::dataFolder());
        StoreContext* c = store.mainContext();
        Stored s;
        for (const TicketNumberHeld* h : c->fetchObjects<TicketNumberHeld>(TicketNumberHeld::fetchRequest())) {
            s.held << h->ticket_number();
        }
        for (const ShelfLocation* shelf : c->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest())) {
            s.counters << QStringLiteral("%1=%2").arg(shelf->code()).arg(shelf->currentcounter());
        }
        for (const Tickets* t : c->fetchObjects<Tickets>(Tickets::fetchRequest())) {
            s.outbox << t->ticket_number() + QLatin1Char('@') + t->locationid();
        }
        for (const TicketFollowUp* f : c->fetchObjects<TicketFollowUp>(TicketFollowUp::fetchRequest())) {
            s.followUps << f->ticket_number();
        }
        s.held.sort();
        s.counters.sort();
        s.outbox.sort();
        s.followUps.sort();
        return s;
    }
};

TEST_F(TicketNumbersRestored, AnOlderBackupTakesNoNumberCounterOrSettledTicketBack) {
    // At the backup: A1 issued 3 numbers, A1002 and A1003 still wait to be
    // sent; the simple counter stands at 5.
    shelf("SHELF-A1", "A1", 3);
    shelf("SHELF-C3", "C3", 2);
    hold({"A1001", "A1002", "A1003", "C3001", "C3002"});
    queue("A1002", "SKU-2", "A1");
    queue("A1003", "SKU-3", "A1");
    queue("C3002", "SKU-C", "C3");
    save();
    MFTicketSettings().setStartAt(5);
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("tickets.orvanta")), false));

    // Since then: A1002 was sent, A1003 sold (deleted on the server, let go),
    // C3002 moved to A1 while still waiting; A1 issued A1004 to A1006, one
    // of them on its way when its row was deleted (a follow-up deletion), and
    // the server was read to hold B7001. The simple counter reached 9.
    unqueue("A1002");
    unqueue("A1003");
    release("A1003");
    for (Tickets* t : context()->fetchObjects<Tickets>(Tickets::fetchRequest())) t->setLocationid(QStringLiteral("A1"));
    counter("A1", 6);
    hold({"A1004", "A1005", "A1006"});
    hold({"B7001"}, "server");
    queue("A1005", "SKU-5", "A1");
    auto* step = context()->insertNewObject<TicketFollowUp>();
    step->setTicket_number(QStringLiteral("A1006"));
    step->setSku(QStringLiteral("SKU-6"));
    step->setNoted_date(QDateTime::currentDateTimeUtc());
    save();
    MFTicketSettings().setStartAt(9);

    ASSERT_TRUE(BackupRestore::doRestore(QUrl::fromLocalFile(archive("tickets.orvanta"))));
    EXPECT_EQ(alerts.count(), 0u);

    const Stored after = stored();
    EXPECT_EQ(after.held, (QStringList{"A1001", "A1002", "A1003", "A1004", "A1005", "A1006", "B7001", "C3001", "C3002"}));
    EXPECT_EQ(after.counters, (QStringList{"A1=6", "C3=2"}));
    // A1002 (sent) and A1003 (sold) stay settled; C3002 waits on its new shelf.
    EXPECT_EQ(after.outbox, QStringList{"C3002@A1"});
    EXPECT_EQ(after.followUps, QStringList{"A1006"});
    EXPECT_EQ(MFTicketSettings().startAt().value, 9);
}

TEST_F(TicketNumbersRestored, ABackupRestoredIntoAnEmptyProgramKeepsItsOwnOutbox) {
    // The archive of another computer: this program never knew its numbers.
    shelf("SHELF-A1", "A1", 2);
    hold({"A1001", "A1002"});
    queue("A1002", "SKU-2", "A1");
    save();
    MFTicketSettings().setStartAt(4);
    ASSERT_TRUE(BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(archive("other.orvanta")), false));
    for (StoreObject* o : context()->fetchObjects<ShelfLocation>(ShelfLocation::fetchRequest())) context()->deleteObject(o);
    for (StoreObject* o : context()->fetchObjects<TicketNumberHeld>(TicketNumberHeld::fetchRequest())) context()->deleteObject(o);
    unqueue("A1002");
    save();
    MFTicketSettings().setStartAt(0);

    ASSERT_TRUE(BackupRestore::doRestore(QUrl::fromLocalFile(archive("other.orvanta"))));
    const Stored after = stored();
    EXPECT_EQ(after.held, (QStringList{"A1001", "A1002"}));
    EXPECT_EQ(after.counters, QStringList{"A1=2"});
    EXPECT_EQ(after.outbox, QStringList{"A1002@A1"});
    EXPECT_EQ(MFTicketSettings().startAt().value, 4);
}

}  // namespace
