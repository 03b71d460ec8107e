#pragma once
// Opening the Create Workflow window in a test: its run-loop slices move the
// test clock, and its controls are found by their object names.
#include "STATestSupport.h"

#include "sta/BatchLineTable.h"
#include "sta/OVStartNewBatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <memory>

namespace statest {

class WindowTest : public WorkflowTest {
protected:
    void TearDown() override { window.reset(); }

    // A new window for the batch; `show` runs its first showing (the
    // product lookup, the ready count and the prep details of a new workflow).
    OVStartNewBatch& open(const QString& batchid, bool show = true, bool update = false,
                          const QString& oldPlan = QString()) {
        window = std::make_unique<OVStartNewBatch>();
        window->setRunLoopSlice([this](int ms) {
            clock->advance(std::chrono::milliseconds(ms));
            QCoreApplication::processEvents();
        });
        window->set_staid(batchid);
        window->setIsUpdateSTA(update);
        window->setOldShippingPlanId(oldPlan);
        if (show) window->windowDidBecomeMain();
        return *window;
    }
    // The window's lines without its first showing (no marketplace call).
    OVStartNewBatch& openLoaded(const QString& batchid) {
        OVStartNewBatch& w = open(batchid, false);
        w.loadData();
        if (Batch* batch = batchOf(batchid)) w.findChild<QLineEdit*>("txtWorkflowName")->setText(batch->name());
        w.showSummary();
        return w;
    }

    template <class T>
    T* child(const char* name) {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QString currentTab() { return child<QTabWidget>("tabs")->currentWidget()->objectName(); }
    void clickOK() { child<QPushButton>("cmdOK")->click(); }
    QString summary() { return child<QLabel>("lblSummary")->text(); }
    QStringList shownSkus() {
        QStringList skus;
        for (BatchDetails* l : window->filteredData()) skus << l->sku();
        return skus;
    }
    // Sets a cell of a shown line through the table's model, as an edit does.
    void edit(int row, int column, const QVariant& value) {
        QAbstractItemModel* model = child<QTableView>("tbProducts")->model();
        const int role = column == BatchLineTable::Select ? Qt::CheckStateRole : Qt::EditRole;
        ASSERT_TRUE(model->setData(model->index(row, column), value, role));
    }

    std::unique_ptr<OVStartNewBatch> window;
};

}  // namespace statest
