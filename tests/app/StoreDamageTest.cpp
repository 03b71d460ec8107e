// A store that SQLite reports damaged: no save goes into it after that, the
// seller is told once to restore a backup, and the file stays as it was
// found (no checkpoint, no copy of its pages as a backup).
#include "StoreTestSupport.h"

#include "support/ScriptedAlerts.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storetest;

namespace {

const QString kDamaged = QStringLiteral("The application's saved data is damaged");

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Overwrites the root page of `table` in the store file (page header
// included), as a failing disk would.
void damageTable(const QString& storePath, const QString& table) {
    qint64 root = 0, pageSize = 0;
    {
        RawDb raw(storePath);
        root = raw.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table)).toLongLong();
        pageSize = raw.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    ASSERT_GT(root, 1);
    ASSERT_GT(pageSize, 0);
    QFile file(storePath);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((root - 1) * pageSize));
    ASSERT_EQ(file.write(QByteArray(int(pageSize), char(0x5a))), pageSize);
}

void pumpEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

TEST(StoreDamage, AfterSQLiteReportsTheStoreDamagedNothingMoreIsSavedAndTheSellerIsToldToRestoreABackup) {
    ScriptedAlerts alerts;
    PersistentStore store;
    StoreContext* ctx = store.mainContext();
    for (quint32 i = 1; i <= 200; ++i) {
        auto* row = ctx->insertNewObject<ScanListObject>();
        row->setRowno(i);
        row->setTitle(QStringLiteral("A row long enough to fill several pages of the table %1").arg(i));
    }
    ASSERT_TRUE(ctx->save());
    store.close();
    damageTable(store.storePath(), QStringLiteral("ScanListObject"));
    ASSERT_TRUE(store.open());
    EXPECT_EQ(alerts.count(), 0u);

    // The save that meets the damage fails with SQLite's own report.
    ctx->insertNewObject<ScanListObject>()->setRowno(201);
    StoreError error;
    EXPECT_FALSE(ctx->save(&error));
    EXPECT_EQ(error.description, kDamaged);
    EXPECT_TRUE(error.underlying.contains(QStringLiteral("malformed"))) << error.toString().toStdString();
    ctx->rollback();
    pumpEvents();
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, kDamaged);
    EXPECT_TRUE(alerts.last().informative.contains(QStringLiteral("Restore a backup")));
    EXPECT_TRUE(alerts.last().warning);

    // A save into an undamaged table does not go into the damaged file either.
    const QByteArray file = readBytes(store.storePath());
    const QByteArray log = readBytes(store.storePath() + QStringLiteral("-wal"));
    auto* pair = ctx->insertNewObject<Mapping>();
    pair->setUpc(QStringLiteral("0123"));
    pair->setAsin(QStringLiteral("B000DAMAGE"));
    error.clear();
    EXPECT_FALSE(ctx->save(&error));
    EXPECT_EQ(error.description, kDamaged);
    EXPECT_TRUE(error.failureReason.contains(QStringLiteral("Restore a backup")));
    EXPECT_TRUE(ctx->hasChanges());
    EXPECT_FALSE(store.checkpoint());
    QTemporaryDir copies;
    EXPECT_FALSE(store.snapshotTo(copies.filePath(QStringLiteral("copy")), {}));
    pumpEvents();
    EXPECT_EQ(alerts.count(), 1u);  // told once
    EXPECT_EQ(readBytes(store.storePath()), file);
    EXPECT_EQ(readBytes(store.storePath() + QStringLiteral("-wal")), log);

    // Closing moves nothing of the log into the damaged file.
    ctx->rollback();
    store.close();
    EXPECT_EQ(readBytes(store.storePath()), file);
    RawDb raw;
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM Mapping")).toInt(), 0);
}
