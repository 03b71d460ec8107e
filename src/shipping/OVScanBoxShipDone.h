#pragma once
// The placement wizard after packing: for one batch whose packing the
// marketplace accepted, the seller picks a placement option and a ship date
// ("tab0"), a carrier and, where it needs them, delivery dates ("tab1"),
// confirms, and then renames the confirmed shipments and prints their labels
// ("final"). Application-modal and floating; the caller reads `_action`
// after the modal run (1: closed through Confirm, 0: cancelled).
//
// Each step's duty lives in a class of its own (PlacementOptionsStep,
// TransportationStep, DeliveryWindowStep, ShipmentConfirmation,
// ShipmentNames, ShipmentPackageLabels, ShipmentBoxContentLabels,
// ScanBoxShipShipmentDetail) over the shared working lists
// (ShipmentWizardState); this class holds the controls and keeps the step
// names as entry points. The title-bar close is Cancel while Cancel is
// enabled, else the "OK"/"Done" button once nothing is left to confirm.
// GUI thread only.
#include "inbound/OperationStatusDelegate.h"
#include "shipping/DeliveryWindowStep.h"
#include "shipping/OVShipmentView.h"
#include "shipping/PlacementOptionsStep.h"
#include "shipping/ShipmentConfirmation.h"
#include "shipping/ShipmentNames.h"
#include "shipping/ShipmentWizardHost.h"
#include "shipping/ShipmentWizardState.h"
#include "shipping/TransportationStep.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class ProgressSpinner;
class ShipmentBoxContentLabels;
class ShipmentCollectionView;
class ShipmentPackageLabels;

class OVScanBoxShipDone : public QDialog,
                          public ShipmentWizardHost,
                          public OperationStatusDelegate,
                          public OVShipmentView_Delegate {
    Q_OBJECT
public:
    static constexpr int kShortSliceMs = 200;
    static constexpr int kShipDateLeadSeconds = 900;

    explicit OVScanBoxShipDone(QWidget* parent = nullptr);
    ~OVScanBoxShipDone() override;

    // ---------------------------------------------------------------- entry contract
    void set_staid(const QString& staid) { m_state._staid = staid; }
    void setInboundPlanId(const QString& planId) { m_state.inboundPlanId = planId; }
    // 1 when closed through Confirm, 0 when cancelled.
    int _action = 0;

    // ---------------------------------------------------------------- frame
    void windowDidLoad();
    // The first activation runs the opening sequence; later ones do nothing.
    void windowDidBecomeMain();
    void onShown();
    void cmdNextClicked();
    void cmdPreviousClicked();
    void cmdCancelClicked();
    void controlStatus(bool busy) override;
    void doControlStatus_title(bool busy, const QString& title) override;
    void setDefaultShipDate();
    // Today (same UTC day as now): now in whole seconds + 900 s; else the picker's moment.
    QDateTime getShipDate() const;
    static QDateTime getShipDate_now(const QDateTime& picked, const QDateTime& now);
    QDateTime getUTC() const;
    void loadSumamary();
    void countBatchDetails();
    void countBoxes();
    void countBoxesByPackgroup(const QString& packinggroupid);
    void showSummary();
    // A choice made in the placement ("placement") or carrier ("carrier") combo box.
    void comboBoxSelectionDidChange(QComboBox* combo);
    void setupNSViews();
    QString selectedTab() const;
    void selectTab(const QString& identifier);

    // ---------------------------------------------------------------- placement
    void listPlacementOptions();
    void showPlacementOptions();
    std::optional<PlacementOption> selectedPlacementOption() const;
    bool confirmPlacementOption(const PlacementOption& option, QString* confirmedId);
    // The wizard turns to the placement confirmed for the workflow, and the seller is told.
    void showConfirmedPlacement(const PlacementOption& fixed);
    // The placement an earlier confirmation (its answer lost) confirmed is
    // stored as the batch's and shown.
    void keepHeldPlacement(const QString& heldId);
    bool savePlacementOptionId(const QString& placementOptionId);

    // ---------------------------------------------------------------- transportation
    bool generateTransportations();
    bool listTransportationOptions();
    bool listShipmentBoxes();
    void rebind_reloadShipment(bool rebind, bool reload);
    std::optional<TransportationOption> selectedShippingCarrier() const;
    std::optional<TransportationOption> selectedShippingCarrierByShipmentId(const QString& shipmentId) const;
    QMap<QString, QString> getShipmentTransportation() const;
    void showShipments(bool reload);
    void refreshShipments();

    // ---------------------------------------------------------------- delivery windows
    void controlDeliveryWindowOptionsMode();
    void checkIfNeedDownloadDeliveryWindowOption();
    bool confirmDeliveryWindowOptions();

    // ---------------------------------------------------------------- confirmation
    void cmdConfirmClicked();
    bool isValid2Confirm();
    // Confirms the placement option's shipments with the options `*transportation`
    // maps them to; afterwards it maps them to the options the marketplace holds.
    bool confirmTransportationOptions(const PlacementOption& placement, QMap<QString, QString>* transportation);
    // The carrier the marketplace holds is shown as chosen, and the seller is told which.
    void keepHeldCarrier(const QMap<QString, QString>& held);
    bool saveShipments();
    void getShipments();
    static bool allShipmentConfirmed(const QList<Shipment>& shipments);
    bool getConfirmedShipments();
    ScanBoxShipShipmentPtr getSelectedConfirmShipment() const;

    // ---------------------------------------------------------------- confirmed shipments and names
    void showSelectedShipment(const ScanBoxShipShipmentPtr& shipment);
    void DisableShipment();
    void cmdUpdateShipmentNameClicked();
    void ShipmentViewClick(const ScanBoxShipShipmentPtr& shipment) override;
    void ShipmentViewDetailClick(const ScanBoxShipShipmentPtr& shipment) override;

    // ---------------------------------------------------------------- labels (ShipmentPackageLabels, ShipmentBoxContentLabels)
    void loadPageType();
    void loadBox2dLabels();
    // The download-label button: the selected shipment's package labels.
    void cmdGetLabelClicked();
    void cmdViewBox2DClicked();
    void cmdPrint2DClicked();
    void doPrint2DBarcode(bool preview);

    // ---------------------------------------------------------------- state (read by tests)
    const ShipmentWizardState& state() const { return m_state; }
    ShipmentWizardState& mutableState() { return m_state; }
    bool isBusy() const { return m_busy; }
    // Tests and benchmarks: every run-loop slice lasts `ms` (-1: as asked).
    void setRunLoopSliceOverride(int ms) { m_sliceOverrideMs = ms; }

    // ShipmentWizardHost
    void setProcessStatus(const QString& text) override;
    void runLoopSlice(int ms) override;
    void pausePage(int ms) override;
    bool waitForOperation(const QString& operationId, const QString& stepTitle, bool showWarnings) override;
    QString placementChoiceText() const override;
    QString carrierChoiceText() const override;

    // Controls (object names equal these names).
    QTabWidget* tabs = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdConfirm = nullptr;
    QPushButton* cmdCancel = nullptr;
    QDateTimeEdit* dtShipDate = nullptr;
    QComboBox* cboPlaceementOptions = nullptr;
    QComboBox* cboShippingCarrier = nullptr;
    // The carriers tab's line of the chosen placement option.
    QLabel* lblPlacementOption = nullptr;
    ShipmentCollectionView* vwShipment = nullptr;
    ShipmentCollectionView* vwConfirmedShipment = nullptr;
    QLabel* lblShipmentCount = nullptr;
    QLabel* lblBoxCount = nullptr;
    QLabel* lblTotalSKU = nullptr;
    QLabel* lblTotalUnit = nullptr;
    QLabel* lblTotalWeight = nullptr;
    QLabel* lblPrep = nullptr;
    QLabel* lblPlacementFee = nullptr;
    QLabel* lblShippingFee = nullptr;
    QLabel* lblTotal = nullptr;
    QLabel* lblShipmentId = nullptr;
    QLineEdit* txtShipmentName = nullptr;
    QPushButton* cmdUpdateShipmentName = nullptr;
    QComboBox* cboPageType = nullptr;
    QPushButton* cmdDownloadLabel = nullptr;
    QComboBox* cboBoxes = nullptr;
    QComboBox* cboBoxLabels = nullptr;
    QComboBox* cboBoxPrinter = nullptr;
    QPushButton* cmdPtintBox2D = nullptr;
    QPushButton* cmdViewBox2D = nullptr;
    ProgressSpinner* progressIcon = nullptr;
    QWidget* boxInprogress = nullptr;
    QLabel* lblCurrentProcessStatus = nullptr;

public slots:
    // The title-bar close and Escape: Cancel while Cancel is enabled, else
    // the "OK"/"Done" button once the wizard has nothing left to confirm.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    QWidget* buildPlacementTab();
    QWidget* buildCarrierTab();
    QWidget* buildFinalTab();
    QWidget* buildSummaryPanel(QWidget* parent);
    void buildBusyPanel();
    // The controls of the final tab's shipment panel, on or off together.
    void setShipmentPanelEnabled(bool enabled);
    bool confirmTitleCloses() const;
    void reloadViews();
    // The confirmation's steps 5 to 13; false where it stopped.
    void runConfirmation();
    // The placement the confirmation confirms or uses: the stored (or
    // accepted) one when there is one, else the seller's choice; none, with
    // the reason shown, when it cannot be decided.
    std::optional<PlacementOption> placementToConfirm(QString& placementId);
    // Opening went no further: only Cancel is left.
    void stopOpening();
    // With no placement stored, an option the marketplace lists as accepted
    // is stored and fixed; a pending choice not accepted is preselected.
    void adoptAcceptedPlacement();
    // Stored shipment rows rewritten where the marketplace shows a bought
    // carrier that they lack.
    void rewriteBoughtTransportation();

    ShipmentWizardState m_state;
    PlacementOptionsStep m_placement;
    TransportationStep m_transportation;
    DeliveryWindowStep m_windows;
    ShipmentConfirmation m_confirmation;
    ShipmentNames m_names;

    bool isFirst = true;
    bool m_busy = false;
    // Once the transportation is confirmed the carrier choice stays off; once
    // the confirmation succeeded Cancel stays off.
    bool m_transportationConfirmed = false;
    bool m_confirmed = false;
    // A placement confirmation sent earlier and not accepted: preselected once.
    QString m_pendingChoiceId;
    std::unique_ptr<ShipmentPackageLabels> m_packageLabels;
    std::unique_ptr<ShipmentBoxContentLabels> m_boxLabels;
    int m_sliceOverrideMs = -1;
};
