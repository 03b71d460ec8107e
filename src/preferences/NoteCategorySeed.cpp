#include "preferences/NoteCategorySeed.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Dispatch.h"
#include "preferences/NoteLines.h"
#include "preferences/PreferencesSettings.h"

#include <QFile>

namespace {

StoreContext* mainContext() {
    StoreContext* context = nullptr;
    Dispatch::syncMain([&] {
        if (AppDelegate* app = AppDelegate::shared()) context = app->managedObjectContext();
    });
    return context;
}

QString noteEntity(qint64 column) { return QStringLiteral("Note%1").arg(column); }

// The bytes as ASCII text; nothing when a byte is outside 7-bit ASCII.
std::optional<QString> asciiText(const QByteArray& bytes) {
    for (const char b : bytes) {
        if (static_cast<unsigned char>(b) > 0x7F) return std::nullopt;
    }
    return QString::fromLatin1(bytes);
}

}  // namespace

const QStringList& NoteCategorySeed::categorySeed() {
    static const QStringList seed{
        QStringLiteral("7;Appliances"),
        QStringLiteral("8;Apps & Games"),
        QStringLiteral("9;Arts, Crafts & Sewing"),
        QStringLiteral("10;Automotive Parts & Accessories"),
        QStringLiteral("11;Baby"),
        QStringLiteral("12;Beauty & Personal Care"),
        QStringLiteral("13;Books"),
        QStringLiteral("14;CDs & Vinyl"),
        QStringLiteral("15;Cell Phones & Accessories"),
        QStringLiteral("16;Clothing, Shoes & Jewelry"),
        QStringLiteral("23;Amazon Pantry"),
        QStringLiteral("24;Collectibles & Fine Art"),
        QStringLiteral("25;Computers"),
        QStringLiteral("30;Electronics"),
        QStringLiteral("31;Garden & Outdoor"),
        QStringLiteral("32;Gift Cards"),
        QStringLiteral("33;Grocery & Gourmet Food"),
        QStringLiteral("34;Handmade"),
        QStringLiteral("35;Health, Household & Baby Care"),
        QStringLiteral("36;Home & Business Services"),
        QStringLiteral("37;Home & Kitchen"),
        QStringLiteral("38;Industrial & Scientific"),
        QStringLiteral("39;Just for Prime"),
        QStringLiteral("40;Kindle Store"),
        QStringLiteral("41;Luggage & Travel Gear"),
        QStringLiteral("42;Magazine Subscriptions"),
        QStringLiteral("43;Movies & TV"),
        QStringLiteral("44;Musical Instruments"),
        QStringLiteral("45;Office Products"),
        QStringLiteral("46;Pet Supplies"),
        QStringLiteral("47;Premium Beauty"),
        QStringLiteral("48;Prime Video"),
        QStringLiteral("49;Smart Home"),
        QStringLiteral("50;Software"),
        QStringLiteral("51;Sports & Outdoors"),
        QStringLiteral("52;Subscription Boxes"),
        QStringLiteral("53;Tools & Home Improvement"),
        QStringLiteral("54;Toys & Games"),
        QStringLiteral("55;Vehicles"),
        QStringLiteral("56;Video Games"),
        QStringLiteral("57;Whole Foods Market"),
    };
    return seed;
}

QStringList NoteCategorySeed::defaultNotes(qint64 column) {
    switch (column) {
    case 1:
        return {QStringLiteral("Book in very good condition."), QStringLiteral("Set of books in very good condition."),
                QStringLiteral("Book in good condition."), QStringLiteral("Book in acceptable condition.")};
    case 2:
        return {QStringLiteral("Highlighting or writing on some pages."),
                QStringLiteral("Pages are crisp and clean with no markings."),
                QStringLiteral("Name or gift inscription inside book."),
                QStringLiteral("Former library book with usual stamps and stickers.")};
    case 3:
        return {QStringLiteral("Small crease on cover."), QStringLiteral("Missing dust jacket."),
                QStringLiteral("Small tear on dust jacket."), QStringLiteral("Dust jacket in very good condition.")};
    case 4:
        return {QStringLiteral("Wear on corners and edges."), QStringLiteral("Rubbing on cover."),
                QStringLiteral("Cover is in very good condition."), QStringLiteral("Cover is in good condition.")};
    case 5:
        return {QStringLiteral("Binding is tight."), QStringLiteral("Binding is good."),
                QStringLiteral("Binding is worn.")};
    case 6:
        return {QStringLiteral("Ships direct from Amazon!"),
                QStringLiteral("Eligible for Free Prime/Super Saver Shipping!"),
                QStringLiteral("Ships within 24 hours."),
                QStringLiteral("Ships from USA, 30-day return for any reason!")};
    default:
        return {};
    }
}

qint64 NoteCategorySeed::createCategory() {
    qint64 count = 0;
    try {
        StoreContext* context = mainContext();
        if (!context) return 0;
        Dispatch::syncMain([&] {
            StoreError error;
            const QList<StoreObject*> existing = context->fetch(FetchRequest(QStringLiteral("Category")), &error);
            if (!error.isNull() || !existing.isEmpty()) return;
            const QStringList& seed = categorySeed();
            for (qsizetype i = 0; i < seed.size(); ++i) {
                const QStringList parts = seed[i].split(QLatin1Char(';'));
                auto* category = context->insertNewObject<Category>();
                category->setName(parts.value(1));
                category->setId(parts.value(0).toInt());
                category->setOrd(qint32(i + 1));
                category->setActive(true);
                ++count;
            }
            StoreError saveError;
            if (!context->save(&saveError)) {
                const QString description = saveError.toString();
                Utilities::LogError_showMsg(&description, true);
            }
        });
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    return count;
}

std::optional<QList<StoreObject*>> NoteCategorySeed::getNotes(qint64 column) {
    try {
        StoreContext* context = mainContext();
        if (!context) return std::nullopt;
        StoreError error;
        QList<StoreObject*> rows = context->fetch(FetchRequest(noteEntity(column)), &error);
        if (!error.isNull()) {
            Utilities::LogException_showMsg(ExceptionInfo{QStringLiteral("FetchError"), error.toString()}, true);
            return std::nullopt;
        }
        return rows;
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return std::nullopt;
    }
}

bool NoteCategorySeed::moveNoteFile(qint64 column) {
    const QString path = Utilities::getNoteFile(column);
    std::optional<QStringList> lines;
    if (QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            if (const std::optional<QString> text = asciiText(file.readAll())) lines = NoteLines::split(*text);
        }
    } else {
        lines = defaultNotes(column);
    }
    if (!lines || lines->isEmpty()) return true;

    StoreContext* context = mainContext();
    if (!context) return true;
    const QList<StoreObject*> existing = getNotes(column).value_or(QList<StoreObject*>());
    QStringList existingNames;
    for (StoreObject* row : existing) existingNames << row->value(QStringLiteral("name")).toString();

    int inserted = 0;
    for (qsizetype k = 0; k < lines->size(); ++k) {
        const QString& line = lines->at(k);
        if (existingNames.contains(line)) continue;
        StoreObject* row = context->insertNewObject(noteEntity(column));
        if (!row) continue;
        row->setValue(QStringLiteral("catid"), kDefaultCategoryId);
        row->setValue(QStringLiteral("name"), line);
        row->setValue(QStringLiteral("ord"), qint32(k + 1));
        ++inserted;
    }
    if (inserted > 0 && !context->save()) return false;
    return true;
}

void NoteCategorySeed::moveNoteFiles(bool force) {
    PreferencesSettings settings;
    if (!force && settings.alreadyMigrateNotes()) return;
    for (qint64 column = 1; column <= 6; ++column) {
        if (!moveNoteFile(column)) return;
    }
    settings.setAlreadyMigrateNotes();
    settings.sync();
}

void NoteCategorySeed::seedAtStartup() { moveNoteFiles(createCategory() > 0); }
