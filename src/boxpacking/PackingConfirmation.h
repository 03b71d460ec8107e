#pragma once
// Confirming a batch's packing: checks that every unit is scanned and every
// box completed, asks once, builds the packing information of all pack
// groups from the stored boxes and the scanned lines, sends it and asks for
// placement options, each waited for. GUI thread.
#include "boxpacking/PackingLookups.h"
#include "boxpacking/records/ShipmentRowData.h"
#include "inbound/PackingInformationModels.h"

#include <QList>
#include <QString>

#include <optional>

class OperationStatusDelegate;

class PackingConfirmation {
public:
    static constexpr int kAfterQuestionMs = 100;
    static constexpr int kStatusSliceMs = 200;

    PackingConfirmation(PackingLookupsHost& host, OperationStatusDelegate* delegate, const QString& staid,
                        const QList<ShipmentRowDataPtr>& shipments, const QList<ShipmentItemPtr>& scanned)
        : m_host(host), m_delegate(delegate), m_staid(staid), m_shipments(shipments), m_scanned(scanned) {}

    // Units still to scan over all pack groups, and box tiles not completed.
    qint64 pendingUnits() const;
    qint64 openBoxes() const;
    // The reason the batch is not ready ("Not Ready"), empty when it is.
    static QString notReadyText(qint64 pendingUnits, qint64 openBoxes);
    // Yes when the batch is complete and the seller answered Yes.
    bool isValidComplete();
    // The packing information of every pack group; none when an expiry date
    // cannot be read (the seller is told which).
    std::optional<SetPackingInformationRequest> getSetPackingRequest() const;
    bool setPackingInformation(const QString& planId);
    bool generatePlacementOptions(const QString& planId);

    // Where the plan's placement stands at the marketplace when the batch
    // holds none: a placement listed as accepted (now stored on the batch),
    // or none (the packing information goes out, with the boxes as they
    // stand now, and the placement options are generated again; a
    // confirmation sent and not accepted changes nothing here, the wizard
    // offers its option again while it is listed). Unsettled: the options
    // could not be read or the accepted one not stored (shown); nothing may
    // be sent.
    enum class Placement { Unsettled, Accepted, Open };
    Placement settlePlacement(const QString& planId);

    // An expiry as the marketplace takes it ("yyyy-MM-dd"): the batch's
    // pattern or "MM-dd-yyyy"; empty for an empty text, none when it does not read.
    static std::optional<QString> expirationText(const QString& expdate, bool european);

private:
    bool waitFor(const QString& operationId, const QString& stepTitle);

    PackingLookupsHost& m_host;
    OperationStatusDelegate* m_delegate;
    QString m_staid;
    const QList<ShipmentRowDataPtr>& m_shipments;
    const QList<ShipmentItemPtr>& m_scanned;
};
