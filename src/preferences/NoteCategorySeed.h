#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class StoreObject;

// The first content of the condition-note builder, made sure of at every
// start of the program: the 41 product categories on a store that has none,
// and the snippets of the six note columns moved from the legacy note files
// (Note1.txt ... Note6.txt in the product folder), or the built-in snippets
// of a column whose file is missing. Every moved snippet belongs to the
// category "Books" (id 13). Main store context, main thread (createCategory
// also from another thread, through a hop).
class NoteCategorySeed {
public:
    NoteCategorySeed() = delete;

    // The category every moved or built-in snippet belongs to.
    static constexpr int kDefaultCategoryId = 13;

    // Creates the 41 categories when the store has none; answers how many it
    // created (0 when some exist or the fetch failed).
    static qint64 createCategory();
    // Moves the six columns when `force` is set or the setting
    // "AlreadyMigrateNotes" says they were not moved yet; after all six it
    // writes "1" there. Stops at the first column whose save failed.
    static void moveNoteFiles(bool force);
    // Moves one column (1 to 6); false only when saving the store failed.
    static bool moveNoteFile(qint64 column);
    // Every row of the column's entity ("Note%ld"), in the store's order;
    // nothing after a failure.
    static std::optional<QList<StoreObject*>> getNotes(qint64 column);

    // The start-up step: createCategory, then moveNoteFiles forced when
    // categories had to be created.
    static void seedAtStartup();

    // The seed table, "id;name" per category, in order.
    static const QStringList& categorySeed();
    // The built-in snippets of a column (1 to 6).
    static QStringList defaultNotes(qint64 column);
};
