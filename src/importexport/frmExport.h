#pragma once
// The export window of one sent listing feed: the products of the feed's
// list file (read back with the list-file reader) written as a listing file,
// a tracking sheet that spreads a shipment's shipping cost over its units,
// or a Send-to-Amazon manifest. Each export asks for the file, writes it
// whole or not at all, and says "DONE" only when it was written; a failed
// write shows its error. The window stays open for the next export.
//
//   frmExport window(parent);
//   window.setFeed(feed.listfile, feed.batchid);
//   Modal::run(window);
#include "scanlist/OrvantaProduct.h"

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QShowEvent;

class frmExport : public QDialog {
    Q_OBJECT
public:
    explicit frmExport(QWidget* parent = nullptr);

    // The feed whose list is exported: its list file's name in the program's
    // data folder and its batch id. Set before the window is shown.
    void setFeed(const QString& listfile, const QString& batchid);

    // Once, when the window is first shown: centred on its screen, both
    // owners "Amazon", then loadData.
    void windowDidLoad();
    // Reads the feed's products. The export buttons are enabled once the
    // list file exists, whatever the reader made of it; a missing file is
    // shown ("File not found: <name>") and leaves them disabled.
    void loadData();
    // The part of the batch id that names the files (up to its first "-").
    QString getBatchId() const;

    // Each asks for the file (a suggested name, "txt" only) and writes it.
    void cmdExportDefaultClicked();
    void cmdExportTracking();
    void cmdExportSend2Amazon();

    // The writers: true when the whole file was written; a failure is shown
    // through Utilities::LogError_showMsg.
    bool exportDefault(const QString& path);
    bool doExportTracking(const QString& path);
    bool ExportSend2Amazon(const QString& path);

    // The text with every line feed, tab and carriage return removed.
    static QString cleanString(const QString& text);

    void closeClicked();
    void CloseMe();

    const QList<OrvantaProduct>& products() const { return m_products; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Writer = bool (frmExport::*)(const QString&);
    void exportThrough(const QString& title, const QString& suggestedName, Writer writer);
    void setExportEnabled(bool enabled);
    bool writeText(const QString& path, const QString& text);

    QString m_listfile;
    QString m_batchid;
    QList<OrvantaProduct> m_products;
    bool m_loaded = false;

    QComboBox* cboDefaultPrep = nullptr;
    QComboBox* cboDefaultLabelingOwner = nullptr;
    QLineEdit* txtTotalShippingCost = nullptr;
    QPushButton* cmdExportDefaultButton = nullptr;
    QPushButton* cmdExportTrackingButton = nullptr;
    QPushButton* cmdExportSend2AmazonButton = nullptr;
    QPushButton* cmdCloseButton = nullptr;
};
