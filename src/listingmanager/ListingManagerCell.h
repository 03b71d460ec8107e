#pragma once
#include "listingmanager/FeedManagerRow.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The view of one listing session row: name, date and id, the fulfilment
// badge, four counters, the marketplace flag, the four-stage track and the
// row's buttons. Every button reports its action key with the row (the row
// itself) to the delegate; the cell changes no stored data.
class ListingManagerCell : public QWidget {
    Q_OBJECT
public:
    explicit ListingManagerCell(QWidget* parent = nullptr);

    FeedManagerRowPtr feed;
    FeedDelegate* feedfunction_delegate = nullptr;

    // Fills the cell from `feed` (or empties it), then the next-step button,
    // the flag and the stage track.
    void showData();
    void controlState();
    void controlLines();
    void controlOpenSC();
    void showCountry();
    void setStage_view(int state, QLabel* view);
    static void SetImage_view(const QString& resourceName, QLabel* view);
    static void setTextColor_green_blue_ctr(int red, int green, int blue, QWidget* control);
    static void setBackgroundColor_green_blue_ctr(int red, int green, int blue, QWidget* control);

    void cmdOK_Click();
    void cmdCopy();
    QString OKMode() const { return m_okMode; }

    // "MM/dd/yyyy HH:mm AP": the 24-hour hour followed by the AM/PM marker,
    // in the C locale.
    static QString dateText(const QDateTime& date);

    QLabel* picCountry = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblDateAndID = nullptr;
    QLabel* lblItemCount = nullptr;
    QLabel* lblSKUCount = nullptr;
    QLabel* lblSuccess = nullptr;
    QLabel* lblFailed = nullptr;
    QPushButton* cmdLabel = nullptr;
    QLabel* img1 = nullptr;
    QLabel* img2 = nullptr;
    QLabel* img3 = nullptr;
    QLabel* img4 = nullptr;
    QPushButton* cmdError = nullptr;
    QLabel* line1 = nullptr;
    QLabel* line2 = nullptr;
    QLabel* line3 = nullptr;
    QPushButton* cmdOpenInSC = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdRelist = nullptr;
    QPushButton* cmdFeedReport = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdProfit = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdEditName = nullptr;
    QPushButton* cmdCopyId = nullptr;
    QLabel* lblMF_FBA = nullptr;
    QLabel* lblName1 = nullptr;
    QLabel* lblName2 = nullptr;
    QLabel* lblName3 = nullptr;
    QLabel* lblName4 = nullptr;

private:
    void send(const QString& key);
    QString m_okMode;
};
