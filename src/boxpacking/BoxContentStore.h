#pragma once
// The stored side of packing: the scanned lines (BoxContent, one row per
// pack group, FNSKU and box; `shipmentid` holds the pack-group id) and the
// boxes (Boxes). Every change is saved at once in the main context (save with
// retry, 3 retries 1.0 s apart), so a crash loses nothing. Class-level; GUI
// thread (calls from elsewhere hop to it).
#include "boxpacking/records/ShipmentItem.h"

#include <QString>

class BoxContentStore {
public:
    BoxContentStore() = delete;

    // Stores a scanned line: the row of its pack group, FNSKU and box is
    // updated (qty, exp, fnsku, name, condition, url), or one is inserted
    // with every field; then saved. A failed fetch shows the store error and
    // inserts nothing (a second row would count the units twice); a failed
    // save is shown and leaves nothing of the line pending in the context.
    // Answers whether the line is stored.
    static bool saveRow(const ShipmentItem& line);
    // Stores several lines as saveRow does, in one save: all of them or,
    // after a failed fetch or save (shown once), none, and nothing of them
    // left pending in the context.
    static bool saveRows(const QList<ShipmentItem>& lines);
    // Moves the stored row of the line from `previousBox` to its BoxNumber.
    // When the new box already holds a row of the same pack group and FNSKU,
    // the two become one row with the units summed. Saved; a failure shown,
    // and nothing of the move left pending (NotSaved). Every deletion below
    // likewise leaves nothing pending after a failed save.
    // A failed read of the rows is shown and changes nothing (NotRead).
    enum class MoveResult { Saved, NotSaved, NotRead };
    static MoveResult changeBoxNumber(const ShipmentItem& line, qint64 previousBox);
    // The Boxes rows of a pack group's box; always saved. A fetch error or a
    // failed save is shown; answers whether saved.
    static bool deleteBoxTable_box(const QString& shipmentId, qint64 box);
    // The Boxes rows and the BoxContent rows of a pack group's box in one
    // save: all of them or, after a failed read or save (shown), none.
    static bool deleteBox(const QString& shipmentId, qint64 box);
    // The BoxContent rows of a pack group's box; saved when any matched.
    static bool deleteAllItemInshipmentByBox_box(const QString& shipmentId, qint64 box);
    // Every BoxContent row of a pack group; saved when any matched.
    static bool deleteBoxContentInShipment(const QString& shipmentId);
    // The BoxContent rows of the line's pack group, box and FNSKU; saved
    // when any matched.
    static bool deleteBoxContentInShipmentByBox(const ShipmentItem& line);
};
