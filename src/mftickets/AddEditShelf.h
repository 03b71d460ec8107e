#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ShelfLocation;

// The modal dialog in which the seller adds a shelf location or edits one.
// The opener hands it an unattached shelf record (a fresh one with an empty
// id to add, a copy of the listed shelf to edit), runs it and takes the
// record when `action` is 1.
//
// Save checks the fields (code, name, storage limit, start at, shelf count,
// in that order; the first failure is shown titled "Invalid" and takes the
// focus), writes them into the record and stores it on the ticket server
// first and then locally. The storage limit, the start and the shelf count
// are counts read by the count reader (the limit and the start above 0). The
// shelf count is the stored shelf's at the moment of saving unless the
// seller changed the field: numbering, sales and moves change it while the
// dialog is open. A new shelf gets a new id and counter 0; a refused addition
// gives its id back, so the next Save is again an addition. The current
// counter and the order are taken from the stored shelf at the moment of
// saving, so an edit never rolls back a counter that numbering moved since
// the list was loaded; the current-ticket field only shows. A shelf that
// the server took but the local store did not keeps the dialog open (a
// second Save updates the same shelf). Cancel and the title bar's close
// give `action` 0. GUI thread only; the server call waits with the window
// drawn.
class AddEditShelf : public QDialog {
    Q_OBJECT
public:
    explicit AddEditShelf(QWidget* parent = nullptr);

    // The record to edit (the caller keeps it); set before the window loads.
    void setShelfLocation(ShelfLocation* shelf) { shelfLocation = shelf; }
    ShelfLocation* getShelfLocation() const { return shelfLocation; }
    // 1 when the shelf was saved, 0 otherwise.
    qint32 action() const { return m_action; }

    // Prepares the window (once) and runs it modally.
    int runModal();
    void windowDidLoad();
    bool isValid();
    void cmdSaveClicked();
    void cmdCancelClicked();

    void reject() override;

private:
    ShelfLocation* shelfLocation = nullptr;
    qint32 m_action = 0;
    bool m_loaded = false;
    // The shelf count as the field showed it when the window loaded.
    QString m_loadedBalanceText;
    // The counts isValid read last.
    qint64 m_typedLimit = 0;
    qint64 m_typedStart = 0;
    qint64 m_typedBalance = 0;

    QLineEdit* txtCode = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtStorageLimit = nullptr;
    QLineEdit* txtStartAt = nullptr;
    QLineEdit* txtCurrentShelfCount = nullptr;
    QLineEdit* txtCurrentTicket = nullptr;
    QCheckBox* chkActive = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
};
