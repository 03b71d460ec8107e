#pragma once
#include "listingmanager/FeedManagerRow.h"
#include "printing/LabelList.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;

// The item labels of one sent feed or workflow: one label per unit, from
// the workflow's active SKU lines with an FNSKU (qty copies each) or else
// from the feed's sent list file (quantity copies of each product with an
// FNSKU), counted when the dialog opens (a record per line with its count;
// each label is made as it is drawn). Prints them as FNSKU labels in one
// job (and closes), on 30-up sheets (and stays open), or hands over to the
// shipping labels (selectedAction 0). Set the feed, run it modally.
class frmLabelsOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmLabelsOptions(QWidget* parent = nullptr);

    void setFeed(const FeedManagerRowPtr& feed);
    qint64 selectedAction() const { return m_selectedAction; }
    const LabelList& SKUS() const { return m_skus; }

    // The printed condition of a stored condition: the table's text for the
    // five known ones (compared in lower case), else the text as stored.
    static QString conditionLabel(const QString& condition);

    void windowDidLoad();
    void loadData();
    void cmdFNSKU_Clicked();
    void cmd30Up_Clicked();
    void cmdShippingLabel_Clicked();
    void cancelClicked();
    void CloseMe();

    QLabel* lblNumberLabels = nullptr;
    QPushButton* cmdFNSKU = nullptr;
    QPushButton* cmd30Up = nullptr;
    QPushButton* cmdShipping = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    FeedManagerRowPtr m_feed;
    LabelList m_skus;
    qint64 m_selectedAction = -1;
    bool m_loadArmed = false;
};
