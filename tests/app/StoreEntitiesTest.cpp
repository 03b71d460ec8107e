// The entity model: every entity with its attributes as stored, values that
// come back exactly as given, derived keys and creation dates.
#include "StoreTestSupport.h"

#include "support/ScriptedAlerts.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using namespace storetest;

namespace {

// Kinds: t text, d date, b boolean or flag, i whole number, u unsigned 32-bit,
// f 32-bit float, r decimal fraction, n number of open kind, m decimal.
struct ExpectedEntity {
    // Serves as the key for EntityDescription::named() and, through entity->name(), as the name of
    // the table that table_info is asked about, so it must match the model's spelling exactly.
    const char* name;
    // The test splits this text on single spaces and each piece on its colon. A literal that
    // continues on the next line therefore has to end in one space: without it two specs fuse into
    // one, and with two an empty spec appears that has no kind letter to read.
    const char* attributes;  // "name:kind ..." in declaration order
};

// Entities are looked up by name, so their order here is free. The order of attributes within an
// entity is not: position i is compared with attribute(i) and with table column i + 2.
const ExpectedEntity kModel[] = {
    {"ScanListObject",
     "rowno:u title:t mSKU:t pricePerUnit:t rank:t productID:t productType:t priceTotal:t condition:t max:t min:t "
     "taxCode:t note:t quantity:t fulFillBy:t conditionMessage:t productTypeMessage:t supplier:t datepurchased:t "
     "expdate:t yourid:t weight:f ticket_number:t fnsku:t isdiscard:b isreplist:b listmode:t fee:t fbafee:t mffee:t "
     "feepreview:t markup:t profit:t listprice:t countryoforigin:t publisher:t"},
    {"Amazon",
     "merchantid:t marketplaceid:t access_token:t refresh_token:t token_expire_utc:d session_access_token:t "
     "session_AccessId:t session_Secret:t session_expire_utc:d mwsauthtoken:t"},
    {"APIUsage", "errorcode:i id:t isok:b apiname:t sellerid:t marketplaceid:t"},
    {"ActiveSTA", "inboundPlanId:t skus:n items:n"},
    {"Batch",
     "packingoptionid:t discount:m planname:t isready:b mark_deleted:n scanned:n fee:m batchid:t qty:i "
     "placementoptionid:t freightclass:t created:d skus:i inboundplanid:t isltl:n declarevalue:m name:t"},
    {"BatchDetails",
     "active:b condition:t sku:t id:t note:t labelowner:t barcode:t prepowner:t batchid:t name:t qty:i url:t "
     "fnsku:t asin:t weight:m exp:t"},
    {"BoxContent",
     "rowid:t condition:t exp:t url:t box:i shipmentid:t sku:t isbn:t qty:i fnsku:t asin:t upc:t ean:t po:t "
     "scandate:d display_ord:n name:t batchid:t marketplaceid:t"},
    {"Boxes", "weight:m box:i lenght:m height:m width:m packinggroupid:t completed:b"},
    {"Category", "name:t active:b ord:i id:i"},
    {"Condition", "message:t index:i creationDate:d"},
    {"ConditionNotes", "index:i message:t creationDate:d associatedConditionMessage:t"},
    {"Feed",
     "readycount:i lastupdate:d amzid:n processed:n uploaddate:d staid:t feedtype:t listfile:t batchid:t "
     "successful:i resultFeedDocumentId:t failedcount:i skucount:i status:t haserror:b feedname:t items:i "
     "marketplaceid:t"},
    {"FeedSKU", "sku:t feedid:t lastupdate:d isdone:b errors:t asin:t yourid:t"},
    {"Mapping", "upc:t asin:t"},
    {"MissingDimension", "sku:t asin:t pweight:r pheight:r pwidth:n plenght:n isready:b lastcheck:d isnotify:b"},
    {"Note1", "catid:n name:t ord:i"},
    {"Note2", "catid:n name:t ord:i"},
    {"Note3", "catid:n name:t ord:i"},
    {"Note4", "catid:n name:t ord:i"},
    {"Note5", "catid:n name:t ord:i"},
    {"Note6", "catid:n name:t ord:i"},
    {"PackingGroupDetails",
     "weight:m quantity:i asin:t id:t labelowner:t fnsku:t packinggroupid:t prepownner:t msku:t expiration:t url:t"},
    {"PackingGroups", "groupname:t packinggroupid:t ord:i batchid:t"},
    {"Pallets", "quantity:n w_:m id:t isstack:n h_:m weight_:m batchid:t l_:m"},
    {"ShelfLocation",
     "id:t code:t name:t maxcounter:i currentcounter:i ord:i startat:i issynced:b isactive:b countingchanged:b "
     "balance:i"},
    {"ShipFromAddress",
     "name:t line1:t line2:t city:t company:t email:t phone:t postalcode:t country:t state:t isdefault:b id:t"},
    {"Shipments", "shipmentid:t transportationoptionid:t deliverywindowoptionid:t batchid:t"},
    {"Tickets",
     "sku:t ticket_number:t generated_date:d id:t asin:t issynced:b productname:t condition:t locationid:t"},
    {"ListingSend",
     "listingid:t sentat:d feedtype:t displayname:t mytype:t isfba:b issta:b skus:t skucount:i items:i feedid:t "
     "marketplaceid:t stage:i"},
    {"TicketNumberHeld", "ticket_number:t prefix:t source:t noted_date:d sku:t"},
    {"TicketFollowUp", "ticket_number:t sku:t ticketid:t tolocationid:t noted_date:d"},
    {"UnsettledConfirmation", "operation:t inboundplanid:t part:t optionid:t operationid:t sentat:d"},
};

// Turns the letter after the colon into the attribute kind, so "weight:f" gives Float. A letter
// without a case of its own falls through to Text, so a mistyped one is not refused here; it shows
// up as a kind mismatch in the test unless the attribute really is text.
AttrKind kindOf(char c) {
    switch (c) {
    case 'd': return AttrKind::Date;
    case 'b': return AttrKind::Bool;
    case 'i': return AttrKind::Int;
    case 'u': return AttrKind::UInt32;
    case 'f': return AttrKind::Float;
    case 'r': return AttrKind::Double;
    case 'n': return AttrKind::Number;
    case 'm': return AttrKind::Decimal;
    default: return AttrKind::Text;
    }
}

// Gives the column type that the table must declare for a kind. Decimals share TEXT with strings,
// since a REAL column would round their digits. Dates, booleans and both integer kinds take the
// default, INTEGER.
QString columnTypeOf(AttrKind kind) {
    switch (kind) {
    case AttrKind::Text:
    case AttrKind::Decimal: return QStringLiteral("TEXT");
    case AttrKind::Float:
    case AttrKind::Double: return QStringLiteral("REAL");
    case AttrKind::Number: return QStringLiteral("NUMERIC");
    default: return QStringLiteral("INTEGER");
    }
}

// A distinct, non-trivial value of each kind, varied by `seed`.
QVariant sampleValue(AttrKind kind, int seed) {
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when a kind is added. Such a kind would otherwise get the invalid QVariant at the end.
    switch (kind) {
    // The letters outside ASCII would come back changed if text were written in one encoding and
    // read in another.
    case AttrKind::Text: return QStringLiteral("välue %1 ✓").arg(seed);
    // The 123 milliseconds are there to expose a date that is stored in whole seconds only.
    case AttrKind::Date: return QDateTime(QDate(2026, 3, 5), QTime(12, 0, 0, 123), Qt::UTC).addSecs(seed);
    case AttrKind::Bool: return seed % 2 == 0;
    // Nine billion lies above the 32-bit limit of 4294967295, so a value that passes through a
    // 32-bit integer on its way comes back different.
    case AttrKind::Int: return qlonglong(9000000000LL + seed);
    // Counts down from the largest unsigned 32-bit value. Seed 1 gives 4294967294, which a signed
    // 32-bit integer would turn into -2.
    case AttrKind::UInt32: return qlonglong(4294967295LL - seed);
    // 1.1 has no exact binary form. The float is widened to a double for the REAL column and has
    // to narrow back to the same float.
    case AttrKind::Float: return 1.1f + float(seed);
    case AttrKind::Double: return 0.1 + seed;
    // Odd seeds give a whole number and even seeds a fraction: seed 3 gives 3, seed 4 gives 6.5.
    // Both forms have to survive in a NUMERIC column.
    case AttrKind::Number: return seed % 2 ? QVariant(qlonglong(seed)) : QVariant(2.5 + seed);
    // With the digit from the seed this has 27 significant digits, more than a double can hold, so
    // a detour through floating point would show. The remainder keeps the length the same for
    // larger seeds.
    case AttrKind::Decimal: return QStringLiteral("123456789012345678.98765432%1").arg(seed % 10);
    }
    return QVariant();
}

}  // namespace

TEST(StoreModel, EveryEntityHasItsAttributesAsDeclaredAndAsStored) {
    // The store is opened before RawDb looks at the file, so that the tables are there to be
    // described.
    PersistentStore store;
    ASSERT_TRUE(store.mainContext()->isOpen());
    RawDb raw;
    // The loop below walks kModel only. Without this comparison an entity added to the model but
    // not to the table would go unnoticed.
    ASSERT_EQ(EntityDescription::all().size(), qsizetype(std::size(kModel)));
    for (const ExpectedEntity& expected : kModel) {
        SCOPED_TRACE(expected.name);
        const EntityDescription* entity = EntityDescription::named(QString::fromLatin1(expected.name));
        ASSERT_NE(entity, nullptr);
        const QStringList specs = QString::fromLatin1(expected.attributes).split(QLatin1Char(' '));
        // Has to stop the test on a mismatch, because the loop below uses the same index for the
        // specs, the attributes and the columns.
        ASSERT_EQ(entity->attributeCount(), specs.size());

        // In a table_info row, field 1 is the column name and field 2 its declared type. A table
        // that does not exist yields no rows rather than an error, which the size check then
        // catches.
        const auto columns = raw.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(entity->name()));
        ASSERT_EQ(columns.size(), specs.size() + 2);  // the key and the row version first
        EXPECT_EQ(columns[0][1].toString(), QStringLiteral("Z_PK"));
        EXPECT_EQ(columns[1][1].toString(), QStringLiteral("Z_OPT"));
        // For Boxes, with 7 attributes, 9 columns are expected; "box:i" is spec 1, so it is
        // compared with attribute(1) and columns[3], whose type must be INTEGER.
        for (int i = 0; i < specs.size(); ++i) {
            const QString name = specs[i].section(QLatin1Char(':'), 0, 0);
            const AttrKind kind = kindOf(specs[i].section(QLatin1Char(':'), 1, 1).at(0).toLatin1());
            EXPECT_EQ(entity->attribute(i).name, name);
            // The kinds are compared as integers so that a failure prints readable numbers.
            EXPECT_EQ(int(entity->attribute(i).kind), int(kind)) << name.toStdString();
            EXPECT_EQ(columns[i + 2][1].toString(), name);
            EXPECT_EQ(columns[i + 2][2].toString(), columnTypeOf(kind)) << name.toStdString();
        }
        // The class-level fetch request names its own entity.
        std::unique_ptr<StoreObject> object = StoreObject::create(entity->name());
        ASSERT_NE(object, nullptr);
        // Compares addresses, not contents: an object made by name must refer to the same
        // description that named() returns.
        EXPECT_EQ(&object->entity(), entity);
    }
    EXPECT_EQ(ScanListObject::fetchRequest().entityName, QStringLiteral("ScanListObject"));
    EXPECT_EQ(Mapping::fetchRequest().entityName, QStringLiteral("Mapping"));
}

TEST(StoreModel, NoteEntitiesAreFoundByColumnNumberAtRunTime) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    for (long column = 1; column <= 6; ++column) {
        // The entity name is put together from a number, so these objects are made and filled
        // through string keys instead of typed setters.
        const QString name = QString::asprintf("Note%ld", column);
        StoreObject* note = ctx->insertNewObject(name);
        ASSERT_NE(note, nullptr) << name.toStdString();
        EXPECT_EQ(note->entityName(), name);
        note->setValue(QStringLiteral("name"), QStringLiteral("snippet %1").arg(column));
        note->setValue(QStringLiteral("ord"), qlonglong(column));
        note->setValue(QStringLiteral("catid"), 3);
    }
    // Only columns 1 to 6 have an entity. A name outside that range gives null and leaves the
    // context usable, as the save that follows shows.
    EXPECT_EQ(ctx->insertNewObject(QStringLiteral("Note7")), nullptr);
    EXPECT_EQ(EntityDescription::named(QStringLiteral("Note0")), nullptr);
    ASSERT_TRUE(ctx->save());

    // Drops the objects held in memory, so the fetch has to build them from the stored rows.
    // Pointers obtained before this must not be used afterwards.
    ctx->reset();
    const QList<StoreObject*> notes = ctx->fetch(FetchRequest(QStringLiteral("Note4")));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0]->as<Note4>()->name(), QStringLiteral("snippet 4"));
    EXPECT_EQ(notes[0]->as<Note4>()->catid(), 3.0);
    // as<>() checks the entity: a Note4 object asked for as Note3 gives null, even though the two
    // have the same attributes.
    EXPECT_EQ(notes[0]->as<Note3>(), nullptr);
}

TEST(StoreModel, EveryAttributeOfEveryEntityComesBackExactlyFromTheFile) {
    // Holds copies of the values by entity name, so they outlive the first store and its objects.
    QHash<QString, QVector<QVariant>> written;
    {
        // This store lives in its own block and is gone before the second one opens, so what the
        // second one returns comes from the file and not from shared memory.
        PersistentStore store;
        StoreContext* ctx = store.mainContext();
        int seed = 0;
        for (const EntityDescription* entity : EntityDescription::all()) {
            StoreObject* o = ctx->insertNewObject(entity->name());
            // The seed runs on across attributes and entities instead of restarting, so
            // neighbouring attributes of the same kind get different values and two swapped text
            // columns would be noticed.
            for (int i = 0; i < entity->attributeCount(); ++i) o->setValueAt(i, sampleValue(entity->attribute(i).kind, ++seed));
            // Taken from the object after the setters have run, so the comparison is between what
            // the object held before the save and what the file gives back.
            written.insert(entity->name(), o->values());
        }
        StoreError error;
        ASSERT_TRUE(ctx->save(&error)) << error.toString().toStdString();
    }
    PersistentStore reopened;
    StoreContext* ctx = reopened.mainContext();
    for (const EntityDescription* entity : EntityDescription::all()) {
        SCOPED_TRACE(entity->name().toStdString());
        const QList<StoreObject*> found = ctx->fetch(FetchRequest(entity->name()));
        ASSERT_EQ(found.size(), 1);
        const QVector<QVariant>& expected = written.value(entity->name());
        for (int i = 0; i < entity->attributeCount(); ++i) {
            EXPECT_TRUE(StoreValues::same(found[0]->valueAt(i), expected[i]))
                << entity->attribute(i).name.toStdString() << ": " << found[0]->valueAt(i).toString().toStdString()
                << " != " << expected[i].toString().toStdString();
        }
    }
}

TEST(StoreModel, NullStaysDistinctFromTheEmptyText) {
    {
        PersistentStore store;
        StoreContext* ctx = store.mainContext();
        auto* row = ctx->insertNewObject<ScanListObject>();
        // An empty literal is an empty but non-null QString, while QString() is null. The test
        // depends on that difference.
        row->setTitle(QStringLiteral(""));
        row->setNote(QString());
        row->setMSKU(QStringLiteral("A"));
        row->setMSKU(QString());  // back to null
        ASSERT_TRUE(ctx->save());
    }
    RawDb raw;
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT title IS NULL FROM ScanListObject")).toInt(), 0);
    // Comparing NULL with '' in SQL yields NULL, which would read as 0 here, so a 1 proves that a
    // real empty text was stored.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT title = '' FROM ScanListObject")).toInt(), 1);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT note IS NULL AND mSKU IS NULL FROM ScanListObject")).toInt(), 1);

    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    // The request names no entity; the template argument says which one is meant.
    auto rows = ctx->fetchObjects<ScanListObject>(FetchRequest());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0]->title().isNull());
    EXPECT_TRUE(rows[0]->title().isEmpty());
    EXPECT_TRUE(rows[0]->note().isNull());
    EXPECT_TRUE(rows[0]->isNull(QStringLiteral("note")));
    EXPECT_FALSE(rows[0]->isNull(QStringLiteral("title")));
    EXPECT_EQ(ctx->count(ScanListObject::fetchRequest().where(Predicate::equal(QStringLiteral("title"), QStringLiteral("")))), 1);
    EXPECT_EQ(ctx->count(ScanListObject::fetchRequest().where(Predicate::isNull(QStringLiteral("title")))), 0);
    // Equality with an invalid QVariant has to find the null rows. A plain "note = NULL" in SQL
    // matches nothing, so the predicate needs IS NULL semantics for this value.
    EXPECT_EQ(ctx->count(ScanListObject::fetchRequest().where(Predicate::equal(QStringLiteral("note"), QVariant()))), 1);
}

TEST(StoreModel, DecimalsComeBackAsTheDecimalTheyWereGiven) {
    struct Case {
        Decimal given;
        QString expected;
    };
    // Covers the ways a decimal could change: the trailing zero of 12.50 must stay, 0.1 given as a
    // double must not grow into its long binary expansion, and the 27-digit value must not be
    // rounded.
    const Case cases[] = {
        {Decimal::fromString(QStringLiteral("12.50")), QStringLiteral("12.50")},
        {Decimal(0.1), QStringLiteral("0.1")},
        {Decimal(19.99), QStringLiteral("19.99")},
        {Decimal::fromString(QStringLiteral("123456789012345678.987654321")), QStringLiteral("123456789012345678.987654321")},
        {Decimal::fromString(QStringLiteral("-0.000001")), QStringLiteral("-0.000001")},
        {Decimal(7), QStringLiteral("7")},
    };
    {
        PersistentStore store;
        StoreContext* ctx = store.mainContext();
        int n = 0;
        for (const Case& c : cases) {
            auto* box = ctx->insertNewObject<Boxes>();
            // Numbers the boxes from 1 in the order of the cases. The fetch sorts by this number,
            // which is what lets boxes[i] be compared with cases[i].
            box->setBox(++n);
            box->setLenght(c.given);
            box->setWeight(Decimal());  // null
        }
        ASSERT_TRUE(ctx->save());
    }
    PersistentStore store;
    const auto boxes = store.mainContext()->fetchObjects<Boxes>(FetchRequest().sortedBy(QStringLiteral("box")));
    ASSERT_EQ(boxes.size(), qsizetype(std::size(cases)));
    for (int i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i]->lenght().toString(), cases[i].expected);
        EXPECT_TRUE(boxes[i]->weight().isNull());
    }
    // Starts as true so that the check below proves the failed parse cleared it. A decimal comma
    // is refused outright; "12,50" is not read as 12.
    bool ok = true;
    EXPECT_TRUE(Decimal::fromString(QStringLiteral("12,50"), &ok).isNull());
    EXPECT_FALSE(ok);
}

TEST(StoreModel, ValuesThatDoNotFitTheirAttributeFailValidationAtSave) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    struct Case {
        const char* entity;
        const char* key;
        QVariant value;
    };
    // The two rowno values lie one step outside the unsigned 32-bit range of 0 to 4294967295 at
    // either end. The 42 shows that a number is not quietly turned into text for a text attribute.
    const Case cases[] = {
        {"ScanListObject", "rowno", QVariant(qlonglong(-1))},
        {"ScanListObject", "rowno", QVariant(qlonglong(4294967296LL))},
        {"Feed", "readycount", QVariant(QStringLiteral("twelve"))},
        {"Batch", "fee", QVariant(QStringLiteral("12,50"))},
        {"Tickets", "generated_date", QVariant(QStringLiteral("yesterday"))},
        {"Mapping", "upc", QVariant(42)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + "." + c.key);
        StoreObject* o = ctx->insertNewObject(QString::fromLatin1(c.entity));
        // Setting succeeds because the key exists; the value is judged only at save. An unknown
        // key, by contrast, is refused at once, as the end of this test shows.
        ASSERT_TRUE(o->setValue(QString::fromLatin1(c.key), c.value));
        StoreError error;
        EXPECT_FALSE(ctx->save(&error));
        EXPECT_EQ(error.code, StoreError::kValidation);
        EXPECT_TRUE(error.failureReason.contains(QString::fromLatin1(c.key)));
        // A failed save keeps the pending changes, so the caller can correct them and try again.
        EXPECT_TRUE(ctx->hasChanges());
        // Removes the rejected object. If it stayed, the next case's save would still have this
        // invalid value in it.
        ctx->rollback();
    }
    // Values of the right kind given loosely are taken as that kind.
    auto* feed = ctx->insertNewObject<Feed>();
    // The text "12" reads back as the integer 12, and the 1 set on haserror as true, so
    // convertible values pass the validation that stopped "twelve".
    feed->setValue(QStringLiteral("readycount"), QStringLiteral("12"));
    feed->setValue(QStringLiteral("haserror"), 1);
    EXPECT_EQ(feed->readycount(), 12);
    EXPECT_TRUE(feed->haserror());
    EXPECT_FALSE(feed->setValue(QStringLiteral("nosuchkey"), 1));
    EXPECT_TRUE(ctx->save());
}

TEST(StoreModel, ConditionsAndNotesAreStampedWhenMadeWithOrWithoutAContext) {
    ScopedTestClock t;
    const QDateTime made = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    // The clock must be set before any object is made, because the creation date is taken from it
    // at construction.
    t.clock.setNow(made);
    PersistentStore store;
    StoreContext* ctx = store.mainContext();

    auto* inContext = ctx->insertNewObject<Condition>();
    ConditionNotes unattached;
    auto laterInserted = std::make_unique<ConditionNotes>();
    EXPECT_EQ(inContext->creationDate(), made);
    EXPECT_EQ(unattached.creationDate(), made);
    EXPECT_EQ(laterInserted->creationDate(), made);

    // Moves the clock between construction and insertion. Were the date stamped at insertion or
    // save, it would read 08:04:05.678 instead of 03:04:05.678.
    t.clock.advance(std::chrono::hours(5));
    // The context takes over ownership here; laterInserted is empty afterwards.
    ConditionNotes* inserted = ctx->insertObject(std::move(laterInserted));
    inContext->setMessage(QStringLiteral("UsedGood"));
    inContext->setIndex(3);
    ASSERT_TRUE(ctx->save());

    // Reading a stored object keeps its stored date.
    ctx->reset();
    const auto conditions = ctx->fetchObjects<Condition>(FetchRequest());
    const auto notes = ctx->fetchObjects<ConditionNotes>(FetchRequest());
    ASSERT_EQ(conditions.size(), 1);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(conditions[0]->creationDate(), made);
    EXPECT_EQ(notes[0]->creationDate(), made);
    (void)inserted;
}

TEST(StoreModel, DisplayMessagePrefersTheAssociatedCondition) {
    struct Case {
        QString associated;
        QString message;
        QString expected;
    };
    // An associated condition wins when it has text. Null and empty both count as absent and fall
    // back to the message, and when neither has text the result is an empty string.
    const Case cases[] = {
        {QString(), QStringLiteral("Minor wear"), QStringLiteral("Minor wear")},
        {QStringLiteral(""), QStringLiteral("Minor wear"), QStringLiteral("Minor wear")},
        {QStringLiteral("UsedGood"), QStringLiteral("Minor wear"), QStringLiteral("UsedGood")},
        {QStringLiteral("UsedGood"), QString(), QStringLiteral("UsedGood")},
        {QString(), QString(), QStringLiteral("")},
        {QStringLiteral(""), QStringLiteral(""), QStringLiteral("")},
    };
    for (const Case& c : cases) {
        ConditionNotes note;
        note.setAssociatedConditionMessage(c.associated);
        note.setMessage(c.message);
        EXPECT_EQ(note.displayMessage(), c.expected);
        // Needs its own check because Qt treats a null and an empty QString as equal, so the
        // comparison above would accept either.
        EXPECT_FALSE(note.displayMessage().isNull());
        EXPECT_EQ(note.value(QStringLiteral("displayMessage")).toString(), c.expected);
    }
}

TEST(StoreModel, IsAllowEditIsFalseForReplenishmentRowsWhateverTheirFnsku) {
    struct Case {
        bool isreplist;
        QString fnsku;
        bool expected;
    };
    // Each isreplist value is paired with a null and a filled fnsku, to show that fnsku has no
    // influence on the answer.
    const Case cases[] = {
        {false, QString(), true},
        {false, QStringLiteral("X001ABC"), true},
        {true, QString(), false},
        {true, QStringLiteral("X001ABC"), false},
    };
    for (const Case& c : cases) {
        ScanListObject row;
        row.setIsreplist(c.isreplist);
        row.setFnsku(c.fnsku);
        EXPECT_EQ(row.isAllowEdit(), c.expected);
        EXPECT_EQ(row.value(QStringLiteral("isAllowEdit")).toBool(), c.expected);
    }
    ScanListObject fresh;  // isreplist null
    // A null isreplist counts as false, so a row that has not been filled in yet can be edited.
    EXPECT_TRUE(fresh.isAllowEdit());
}

TEST(StoreModel, ObserversOfDerivedKeysAreToldWhenTheirInputsChange) {
    PersistentStore store;
    auto* row = store.mainContext()->insertNewObject<ScanListObject>();
    QSignalSpy rowSpy(row, &StoreObject::valueChanged);
    // Reports fnsku and then isAllowEdit, although isAllowEdit stays true. The notice for a
    // derived key follows from a change of its input, not from a change of its result.
    row->setFnsku(QStringLiteral("X1"));
    row->setIsreplist(true);
    row->setTitle(QStringLiteral("A title"));
    row->setTitle(QStringLiteral("A title"));  // no change, no notice
    QStringList keys;
    for (const auto& args : rowSpy) keys << args.at(0).toString();
    // Order matters here: each changed attribute comes first and its derived key right after it.
    // The repeated title adds nothing, which leaves five notices from four setter calls.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("fnsku"), QStringLiteral("isAllowEdit"), QStringLiteral("isreplist"),
                                 QStringLiteral("isAllowEdit"), QStringLiteral("title")}));

    ConditionNotes note;
    QSignalSpy noteSpy(&note, &StoreObject::valueChanged);
    note.setMessage(QStringLiteral("m"));
    note.setAssociatedConditionMessage(QStringLiteral("UsedGood"));
    // The index is no input of displayMessage, so it brings a single notice of its own.
    note.setIndex(2);
    keys.clear();
    for (const auto& args : noteSpy) keys << args.at(0).toString();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("message"), QStringLiteral("displayMessage"),
                                 QStringLiteral("associatedConditionMessage"), QStringLiteral("displayMessage"),
                                 QStringLiteral("index")}));
}

TEST(StoreModel, UnattachedObjectsCanBeInsertedLater) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    // Owns the shelves until one is inserted. Those left in the vector are destroyed with it and
    // do not reach the store.
    std::vector<std::unique_ptr<ShelfLocation>> fromServer;
    for (int i = 0; i < 3; ++i) {
        auto shelf = std::make_unique<ShelfLocation>();
        shelf->setId(QStringLiteral("S%1").arg(i));
        shelf->setCode(QStringLiteral("A-%1").arg(i));
        shelf->setCurrentcounter(i * 10);
        EXPECT_EQ(shelf->managedObjectContext(), nullptr);
        fromServer.push_back(std::move(shelf));
    }
    Tickets forPrinting;  // an unattached object used only in memory
    forPrinting.setTicket_number(QStringLiteral("T-1"));
    // Making and filling unattached objects must leave the context without pending changes.
    EXPECT_FALSE(ctx->hasChanges());

    // Moves out the middle shelf, leaving a null pointer at index 1. It is the one with code A-1,
    // which the last check of this test looks for.
    ShelfLocation* kept = ctx->insertObject(std::move(fromServer[1]));
    EXPECT_EQ(kept->managedObjectContext(), ctx);
    EXPECT_TRUE(kept->isInserted());
    ASSERT_TRUE(ctx->save());
    EXPECT_EQ(ctx->count(ShelfLocation::fetchRequest()), 1);
    EXPECT_EQ(ctx->count(Tickets::fetchRequest()), 0);
    EXPECT_EQ(ctx->fetchObjects<ShelfLocation>(FetchRequest())[0]->code(), QStringLiteral("A-1"));
}

TEST(StoreModel, WorkingFieldsOfBatchDetailsLiveOnlyInMemory) {
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    auto* line = ctx->insertNewObject<BatchDetails>();
    line->setSku(QStringLiteral("SKU-1"));
    // Saved before the working fields are set, so any pending change reported afterwards could
    // come only from them.
    ASSERT_TRUE(ctx->save());
    line->setPrepCategory(QStringLiteral("FRAGILE"));
    line->setIsGetPrep(1);
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_EQ(line->prepCategory(), QStringLiteral("FRAGILE"));
    EXPECT_EQ(line->isGetPrep(), 1);
    // The typed accessors know these fields but lookup by key does not, since they are not
    // attributes of the entity. An unknown key gives an invalid QVariant.
    EXPECT_FALSE(line->value(QStringLiteral("prepCategory")).isValid());

    RawDb raw;
    const auto columns = raw.rows(QStringLiteral("PRAGMA table_info(BatchDetails)"));
    for (const auto& c : columns) {
        EXPECT_NE(c[1].toString(), QStringLiteral("prepCategory"));
        EXPECT_NE(c[1].toString(), QStringLiteral("isGetPrep"));
    }
    // The line is built anew from its row, which has no place for the working fields, so they
    // return to their defaults of null and 0.
    ctx->reset();
    auto lines = ctx->fetchObjects<BatchDetails>(FetchRequest());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0]->prepCategory().isNull());
    EXPECT_EQ(lines[0]->isGetPrep(), 0);
}
