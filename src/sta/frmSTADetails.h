#pragma once
// The items of one inbound plan as the marketplace holds them (seller SKU,
// ASIN, FNSKU, quantity, label owner, product title), with an export to a
// tab-separated text file. The listing manager opens it for a row of its
// active workflows: it sets the title (setStaName) and the row (setFeed),
// runs it modally (Modal::run). Nothing is stored.
//
// Loading starts 0.2 s after the window is first shown: every page of the
// plan's items (0.6 s apart), then the titles from the catalog in blocks of
// 20 ASINs (2.0 s after each full block); the window is busy meanwhile
// (export and close disabled). GUI thread; the marketplace calls wait as
// Dispatch's waits do (the window stays drawn, input swallowed).
#include "inbound/InboundPlanModels.h"
#include "inbound/OperationStatusDelegate.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>

class ProgressSpinner;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

class frmSTADetails : public QDialog, public OperationStatusDelegate {
    Q_OBJECT
public:
    explicit frmSTADetails(QWidget* parent = nullptr);
    ~frmSTADetails() override;

    // ---- set by the caller before the window is shown
    void setStaName(const QString& name) { m_staName = name; }
    QString staName() const { return m_staName; }
    // The listing manager's row (any record with an `inboundPlanId` text):
    // only the plan id is kept.
    template <class Row>
    void setFeed(const std::shared_ptr<Row>& row) {
        m_inboundPlanId = row ? row->inboundPlanId : QString();
    }
    QString inboundPlanId() const { return m_inboundPlanId; }

    // The plan's items in the order received.
    const QList<PlanItem>& data() const { return m_data; }

    // ---- loading
    void windowDidLoad();
    void LoadData();
    void LookupProductDetails_catalog();
    bool performLookupProductInfo(const QStringList& asins);
    void doControlStatus_title(bool busy, const QString& title) override;
    void controlStatus(bool busy);
    bool isBusy() const { return m_busy; }

    // ---- export and closing
    void cmdExportClicked();
    // Writes the header and a line per item (UTF-8, atomically). True when
    // written; a failure is shown.
    bool doExport(const QString& path);
    static QString cleanString(const QString& text);
    void closeClicked();
    void CloseMe();

    // ---- the table
    qint64 numberOfRowsInTableView() const { return m_data.size(); }
    QString tableView_viewForTableColumn_row(const QString& column, qint64 row) const;
    static const QStringList& columnIdentifiers();

    static constexpr int kLoadDelayMs = 200;
    static constexpr int kPagePauseMs = 600;
    static constexpr int kBlockPauseMs = 2000;
    static constexpr int kBlockSize = 20;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadTable();

    QString m_staName;
    QString m_inboundPlanId;
    QList<PlanItem> m_data;
    bool m_loaded = false;
    bool m_busy = false;

    // Outlets.
    QTableWidget* tbTable = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdClose = nullptr;
    QFrame* boxInprogress = nullptr;
    ProgressSpinner* progressIcon = nullptr;
    QLabel* lblCurrentProcessStatus = nullptr;
};
