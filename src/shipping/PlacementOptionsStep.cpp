/*
 * Takes the seller from the plan's placement options to a confirmed one stored on the batch.
 * Listing fills `_placementOptions`; showing turns these into the lines of `_dtPlacement`; the
 * text chosen is then mapped back through a line to its option, which can be confirmed and its id
 * saved. The shared wizard state carries both lists between the calls, so listing must come before
 * showing, and showing before any lookup by line. The host supplies the step runner, the page
 * pauses, the choice's text and the wait for the marketplace's operation.
 */
#include "shipping/PlacementOptionsStep.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/Dispatch.h"
#include "spapi/PageWalker.h"

#include <algorithm>

namespace {

const QString kPlacementErrorTitle = QStringLiteral("Error");

}  // namespace

// The result is also the key that maps the choice back, and the number keeps two options with
// equal amounts apart. Number 2 with 3 shipments, discount 1.5 and fees 10 gives "Option 2 (3
// shipments, 1.50 discount, 10.00 fees)".
QString PlacementOptionsStep::lineName(int number, const PlacementOption& option) {
    const int shipments = option.shipments();
    return QStringLiteral("Option %1 (%2 shipment%3, %4 discount, %5 fees)")
        .arg(number)
        .arg(shipments)
        .arg(shipments > 1 ? QStringLiteral("s") : QString())
        .arg(QString::asprintf("%.2f", double(option.total_discount())))
        .arg(QString::asprintf("%.2f", double(option.total_fee())));
}

std::optional<QList<PlacementOption>> PlacementOptionsStep::listAll(const QString& inboundPlanId,
                                                                    const std::function<void(int)>& pause) {
    // The read lambda runs once per page and captures this client by reference, so the client has
    // to live until the whole walk is done.
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    // A later page that fails leaves the list unread, never shorter: an
    // option on it may be the accepted one.
    const PagesRead<ListPlacementOptionsResponse> read = readEveryPage<ListPlacementOptionsResponse>({
        .read = [&](const QString& token) {
            return std::optional(client.listPlacementOptions_nextToken(inboundPlanId, token));
        },
        .failure = [](const ListPlacementOptionsResponse& page) { return page.errorText(); },
        .nextToken = paginationNextToken<ListPlacementOptionsResponse>,
        // No pause before the second page; 1.0 s before each later one.
        .beforePage = [&](int index) { if (index >= 2) pause(kPagePauseMs); },
        .what = QStringLiteral("Placement options of %1").arg(inboundPlanId),
    });
    // None means the read failed and its error was shown; a plan without options answers an empty
    // list instead.
    if (!read.whole()) {
        Utilities::ShowMessage_title_isError(read.error, kPlacementErrorTitle, true);
        return std::nullopt;
    }
    QList<PlacementOption> options;
    // Pages are joined in the order read, which later decides between options of equal total.
    for (const ListPlacementOptionsResponse& page : read.pages) options.append(page.placementOptions);
    return options;
}

void PlacementOptionsStep::listPlacementOptions() {
    // Clearing first means a failed read leaves no options from an earlier listing. The lines in
    // `_dtPlacement` stay as they were until showPlacementOptions runs.
    m_state._placementOptions.clear();
    m_host.runStep(QStringLiteral("List Placement Options ...."), [this] {
        const std::optional<QList<PlacementOption>> options =
            listAll(m_state.inboundPlanId, [this](int ms) { m_host.pausePage(ms); });
        if (!options) return false;
        m_state._placementOptions = *options;
        return true;
    });
}

std::optional<QString> PlacementOptionsStep::showPlacementOptions(const QString& chosenId) {
    m_state._dtPlacement.clear();
    QList<PlacementOption> sorted = m_state._placementOptions;
    // The sort works on a copy, so `_placementOptions` keeps the marketplace's order. Being
    // stable, it leaves options with equal totals in that order and their numbers do not change
    // from one call to the next.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PlacementOption& a, const PlacementOption& b) { return a.total() < b.total(); });
    // A confirmed placement is the only line, under the number it had among all.
    const QList<PlacementOption> open = m_state.openPlacementOptions();
    auto isOpen = [&open](const PlacementOption& option) {
        for (const PlacementOption& each : open) {
            if (each.placementOptionId == option.placementOptionId) return true;
        }
        return false;
    };
    int number = 0;
    for (const PlacementOption& option : sorted) {
        // Counting happens before the filter so that hidden options use up their numbers too. With
        // totals 5, 8 and 12 and only the 8 open, the single line is "Option 2".
        ++number;
        if (!isOpen(option)) continue;
        auto line = std::make_shared<ScanBoxShipPlacement>();
        line->placementOptionId = option.placementOptionId.value_or(QString());
        line->name = lineName(number, option);
        line->discount = option.total_discount();
        line->fee = option.total_fee();
        line->shipment = float(option.shipments());
        line->total = option.total();
        m_state._dtPlacement.append(line);
    }
    // From here a line exists, so the first() at the end is valid.
    if (m_state._dtPlacement.isEmpty()) return std::nullopt;
    // The seller's choice has to match exactly and goes before the stored id. If neither is among
    // the lines, the lowest total is preselected.
    if (!chosenId.isEmpty()) {
        for (const ScanBoxShipPlacementPtr& line : m_state._dtPlacement) {
            if (line->placementOptionId == chosenId) return line->name;
        }
    }
    if (!m_state.PlacementOptionId.isEmpty()) {
        for (const ScanBoxShipPlacementPtr& line : m_state._dtPlacement) {
            if (line->placementOptionId.compare(m_state.PlacementOptionId, Qt::CaseInsensitive) == 0) return line->name;
        }
    }
    return m_state._dtPlacement.first()->name;
}

// Goes from text to line, from line to option id, and from id to the full option, because a line
// holds only the amounts and the id. It depends on both lists coming from the same listing.
std::optional<PlacementOption> PlacementOptionsStep::selectedPlacementOption() const {
    const QString text = m_host.placementChoiceText();
    if (text.isEmpty()) return std::nullopt;
    for (const ScanBoxShipPlacementPtr& line : m_state._dtPlacement) {
        if (line->name.compare(text, Qt::CaseInsensitive) != 0) continue;
        for (const PlacementOption& option : m_state._placementOptions) {
            if (option.placementOptionId.value_or(QString()) == line->placementOptionId) return option;
        }
    }
    return std::nullopt;
}

QString PlacementOptionsStep::lineOf(const PlacementOption& option) const {
    const QString id = option.placementOptionId.value_or(QString());
    for (const ScanBoxShipPlacementPtr& line : m_state._dtPlacement) {
        if (line->placementOptionId == id) return line->name;
    }
    return QString();
}

// On failure `*confirmedId` is left untouched, so the caller should read it only after true.
bool PlacementOptionsStep::confirmPlacementOption(const PlacementOption& option, QString* confirmedId) {
    return m_host.runStep(QStringLiteral("Confirm placement option ...."), [&] {
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        const QString id = option.placementOptionId.value_or(QString());
        const GeneralResponse reply = client.confirmPlacementOption_placementOptionId(m_state.inboundPlanId, id);
        QMap<QString, QString> held;
        if (!m_host.awaitOperation(reply, QStringLiteral("Confirm placement option"), true, kPlacementErrorTitle,
                                   &held)) {
            return false;
        }
        *confirmedId = held.value(QString(), id);
        return true;
    });
}

bool PlacementOptionsStep::savePlacementOptionId(const QString& placementOptionId) {
    return storePlacementOptionId(m_state._staid, placementOptionId);
}

// Needs no wizard state, so it can store an id for any batch. The lambda writes `result` by
// reference, which requires it to have finished before this method returns.
bool PlacementOptionsStep::storePlacementOptionId(const QString& batchid, const QString& placementOptionId) {
    bool result = false;
    Dispatch::syncMain([&] {
        AppDelegate* app = AppDelegate::shared();
        StoreContext* context = app ? app->managedObjectContext() : nullptr;
        // `result` is still false here, so a missing app or context counts as not stored.
        if (!context) return;
        StoreError error;
        const QList<Batch*> rows = context->fetchObjects<Batch>(
            Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), batchid)), &error);
        if (!error.isNull()) {
            Utilities::ShowMessage_title_isError(error.description, kPlacementErrorTitle, true);
            return;
        }
        // A missing row is an error of its own: the fetch succeeded, yet there is nothing to write
        // the id on.
        if (rows.isEmpty()) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("The workflow cannot be found in the store: its placement option %1 is not stored.")
                    .arg(placementOptionId),
                kPlacementErrorTitle, true);
            return;
        }
        // Should several rows carry the batch id, only the first is changed.
        Batch* batch = rows.first();
        batch->setPlacementoptionid(placementOptionId);
        StoreError saveError;
        // Only a completed save turns the result to true; setting the field alone changes just the
        // object in memory.
        if (context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) {
            result = true;
        } else {
            // Nothing half-written stays behind: the row reads as the store holds it.
            context->rollbackObjects({batch});
            Utilities::LogError_showMsg(saveError.toString(), true);
        }
    });
    return result;
}
