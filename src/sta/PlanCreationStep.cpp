#include "sta/PlanCreationStep.h"

#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "spapi/PageTokenGuard.h"
#include "sta/PlanCancellation.h"
#include "sta/STAUtilities.h"
#include "sta/WorkflowHost.h"
#include "sta/WorkflowPacing.h"
#include "sta/WorkflowState.h"

#include <QTimeZone>

#include <exception>

namespace {

const QString kPlanErrorTitle = QStringLiteral("Error");

// The batches whose last create ended unknown and whose plan was not found
// yet: the name and the moment the request was sent. Kept in the settings,
// so that a Create Workflow after a restart still looks for the lost plan
// before it sends anything.
struct UnknownCreate {
    QString name;
    QDateTime sentAt;
};
QString unknownCreateKey(const QString& staid) { return QStringLiteral("UnknownPlanCreate.") + staid; }

std::optional<UnknownCreate> unknownCreateOf(const QString& staid) {
    const QStringList stored = Settings::shared().value(unknownCreateKey(staid)).toStringList();
    if (stored.size() != 2) return std::nullopt;
    const QDateTime sentAt = QDateTime::fromString(stored.at(1), Qt::ISODateWithMs);
    if (!sentAt.isValid()) return std::nullopt;
    return UnknownCreate{stored.at(0), sentAt};
}

void markUnknownCreate(const QString& staid, const UnknownCreate& create) {
    Settings& settings = Settings::shared();
    settings.setValue(unknownCreateKey(staid),
                      QStringList{create.name, create.sentAt.toUTC().toString(Qt::ISODateWithMs)});
    settings.sync();
}

void clearUnknownCreate(const QString& staid) {
    Settings& settings = Settings::shared();
    if (!settings.contains(unknownCreateKey(staid))) return;
    settings.remove(unknownCreateKey(staid));
    settings.sync();
}

// True when a stored batch holds the plan, or when that cannot be told.
bool heldByABatch(const QString& planId) {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) return true;
    StoreError error;
    const qint64 holders =
        context->count(Batch::fetchRequest().where(Predicate::equal(QStringLiteral("inboundplanid"), planId)), &error);
    if (!error.isNull()) {
        Log::write(QStringLiteral("The batches holding plan %1 could not be read: %2").arg(planId, error.toString()));
        return true;
    }
    return holders > 0;
}

AddressInput addressInputOf(const ShipFromAddressInput& a) {
    AddressInput input;
    input.addressLine1 = a.addressLine1;
    input.addressLine2 = a.addressLine2.value_or(QStringLiteral(""));
    input.city = a.city.value_or(QStringLiteral(""));
    input.companyName = a.companyName.value_or(QStringLiteral(""));
    input.countryCode = a.countryCode.value_or(QStringLiteral(""));
    input.name = a.name.value_or(QStringLiteral(""));
    input.postalCode = a.postalCode.value_or(QStringLiteral(""));
    input.stateOrProvinceCode = a.stateOrProvinceCode.value_or(QStringLiteral(""));
    input.email = a.email.value_or(QStringLiteral(""));
    input.phoneNumber = a.phoneNumber.value_or(QStringLiteral(""));
    return input;
}

}  // namespace

QString PlanCreationStep::optionLabel(int position, const PackingOption& option) {
    const qsizetype groups = option.packingGroups ? option.packingGroups->size() : 0;
    return QStringLiteral("Option %1 (%2 groups, %3 fees, %4 discounts)")
        .arg(position)
        .arg(groups)
        .arg(QString::asprintf("%.02f", double(option.totalFee())))
        .arg(QString::asprintf("%.02f", double(option.totalDiscount())));
}

CreateInboundPlanRequest PlanCreationStep::buildRequest(const QString& marketplaceId,
                                                        const std::optional<ShipFromAddressInput>& address) const {
    CreateInboundPlanRequest request;
    request.destinationMarketplaces = QStringList{marketplaceId};
    request.sourceAddress = addressInputOf(address.value_or(ShipFromAddressInput{}));
    request.name = Utilities::TrimString(m_state.workflowName);
    for (const BatchDetails* line : m_state.full_data) {
        const qint32 qty = qint32(line->qty());
        if (!line->active() || qty <= 0) continue;
        ItemInput item;
        item.msku = line->sku();
        item.labelOwner = line->labelowner();
        item.prepOwner = line->prepowner();
        item.quantity = qty;
        // A date that does not read is left out (the marketplace takes "yyyy-MM-dd" only).
        const QString expiration = m_expiry.wireText(line->exp());
        if (!expiration.isEmpty()) item.expiration = expiration;
        request.items.append(item);
    }
    return request;
}

bool PlanCreationStep::createNewWorkflow(const std::optional<ShipFromAddressInput>& address,
                                         const std::function<void(const QString&)>& showPackingOptions) {
    bool result = false;
    try {
        [&] {
            if (!findPlanOfUnknownCreate()) return;
            if (!cancelEarlierPlan()) return;
            const std::optional<CreateInboundPlanResponse> created = createShippingPlan(address);
            if (!created || !created->operationId || created->operationId->isEmpty()) return;
            const QString planId = created->inboundPlanId.value_or(QString());
            if (!WorkflowPacing::waitForOperation(m_host, *created->operationId, QStringLiteral("Create Workflow"))) return;
            const std::optional<GeneralResponse> generated = generatePackingOptions(planId);
            if (!generated || !generated->operationId || generated->operationId->isEmpty()) return;
            if (!WorkflowPacing::waitForOperation(m_host, *generated->operationId,
                                                  QStringLiteral("Generate packing options"))) {
                return;
            }
            listPackingOptions(planId);
            if (showPackingOptions) showPackingOptions(planId);
            result = true;
        }();
    } catch (const std::exception& e) {
        m_host.showException(e);
        result = false;
    }
    m_host.controlStatus(false);
    return result;
}

bool PlanCreationStep::outcomeUnknown(int status) { return status == 600 || (status >= 500 && status <= 599); }

bool PlanCreationStep::findPlanOfUnknownCreate() {
    const std::optional<UnknownCreate> pending = unknownCreateOf(m_state.staid);
    if (!pending) return true;
    const UnknownCreate last = *pending;
    m_host.setProcessStatus(QStringLiteral("Check the earlier plan of this workflow ..."));
    m_host.controlStatus(true);
    m_host.runLoopSlice(kSliceMs);
    QString error;
    const QString found = findLostPlan(last.name, last.sentAt, &error);
    if (!error.isEmpty()) {
        Utilities::ShowMessage_title_isError(
            QStringLiteral("The plan that the last creation of this workflow may have made could not be looked for: "
                           "%1\nNothing new was created. Please try again.")
                .arg(error),
            kPlanErrorTitle, true);
        return false;
    }
    clearUnknownCreate(m_state.staid);
    if (!found.isEmpty()) {
        Log::write(QStringLiteral("The plan %1 of batch %2 was made by its last creation, whose reply was lost")
                       .arg(found, m_state.staid));
        saveInboundPlanId(found);
    }
    return true;
}

bool PlanCreationStep::cancelEarlierPlan() {
    const Batch* batch = STAUtilities::getBatch(m_state.staid);
    if (!batch) return true;
    const QString earlier = batch->inboundplanid();
    if (earlier.isEmpty() || STAUtilities::isBatchReady(m_state.staid)) return true;
    m_host.setProcessStatus(QStringLiteral("Check the earlier plan of this workflow ..."));
    m_host.controlStatus(true);
    m_host.runLoopSlice(kSliceMs);
    QString error;
    const std::optional<bool> active = PlanCancellation::isListedActive(earlier, &error);
    if (!active) {
        Utilities::ShowMessage_title_isError(
            QStringLiteral("The earlier plan %1 of this workflow could not be checked: %2\nNothing new was created. "
                           "Please try again.")
                .arg(earlier, error),
            kPlanErrorTitle, true);
        return false;
    }
    if (!*active) {
        Log::write(QStringLiteral("The earlier plan %1 of batch %2 is no longer open").arg(earlier, m_state.staid));
        return true;
    }
    Log::write(QStringLiteral("Cancelling the earlier plan %1 of batch %2").arg(earlier, m_state.staid));
    if (!PlanCancellation::doCancelSTA(m_host, earlier)) {
        Utilities::ShowMessage_title_isError(
            QStringLiteral("The earlier plan %1 of this workflow could not be cancelled, so no new plan was created. "
                           "Please try again.")
                .arg(earlier),
            kPlanErrorTitle, true);
        return false;
    }
    return true;
}

std::optional<CreateInboundPlanResponse> PlanCreationStep::createShippingPlan(
    const std::optional<ShipFromAddressInput>& address) {
    std::optional<CreateInboundPlanResponse> result;
    try {
        const QString name = Utilities::TrimString(m_state.workflowName);
        m_host.setProcessStatus(
            (m_state.isUpdateSTA ? QStringLiteral("Update workflow: %1") : QStringLiteral("Create workflow: %1")).arg(name));
        m_host.controlStatus(true);
        m_host.runLoopSlice(kSliceMs);
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        const QString marketplaceId = client.credential ? client.credential->marketplaceid : QString();
        const CreateInboundPlanRequest request = buildRequest(marketplaceId, address);
        const QDateTime sentAt = Clock::instance().now();
        const CreateInboundPlanResponse reply = client.createInboundPlan(request);
        if (reply.hasError()) {
            if (outcomeUnknown(client.lastStatus())) {
                // The marketplace may have made the plan although the reply
                // was lost; a plan found is kept on the batch, so confirming
                // again cancels it before a new one is made.
                markUnknownCreate(m_state.staid, UnknownCreate{name, sentAt});
                const QString lost = waitForLostPlan(name, sentAt);
                if (!lost.isEmpty()) {
                    Log::write(QStringLiteral("The plan %1 was made although its creation failed: %2")
                                   .arg(lost, reply.errorText()));
                    saveInboundPlanId(lost);
                    clearUnknownCreate(m_state.staid);
                }
            }
            Utilities::ShowMessage_title_isError(reply.errorText(), kPlanErrorTitle, true);
        } else if (!reply.inboundPlanId || reply.inboundPlanId->isEmpty()) {
            Utilities::ShowMessage_title_isError(
                QStringLiteral("There is an error when create a new STA.\nPlease try again later."), kPlanErrorTitle, true);
        } else {
            saveInboundPlanId(*reply.inboundPlanId);
            result = reply;
        }
    } catch (const std::exception& e) {
        m_host.showException(e);
        result.reset();
    }
    m_host.controlStatus(false);
    return result;
}

QString PlanCreationStep::findLostPlan(const QString& name, const QDateTime& sentAt, QString* error) const {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const ListInboundPlansResponse page = client.listInboundPlans_paginationToken(QStringLiteral("ACTIVE"), QString());
    if (page.hasError()) {
        if (error) *error = page.errorText();
        return QString();
    }
    // The list gives whole seconds.
    const QDateTime earliest = QDateTime::fromSecsSinceEpoch(sentAt.toSecsSinceEpoch(), QTimeZone::utc());
    for (const InboundPlan2026& plan : page.inboundPlans) {
        const QString id = plan.inboundPlanId.value_or(QString());
        if (plan.name.value_or(QString()) != name || id.isEmpty()) continue;
        const QDateTime created = QDateTime::fromString(plan.createdAt.value_or(QString()), Qt::ISODateWithMs);
        if (!created.isValid() || created < earliest) continue;
        if (heldByABatch(id)) continue;
        return id;
    }
    return QString();
}

QString PlanCreationStep::waitForLostPlan(const QString& name, const QDateTime& sentAt) const {
    const QDateTime failedAt = Clock::instance().now();
    for (;;) {
        QString error;
        const QString found = findLostPlan(name, sentAt, &error);
        if (!found.isEmpty()) return found;
        if (!error.isEmpty()) {
            Log::write(QStringLiteral("The active plans could not be read after a failed creation: %1").arg(error));
        }
        if (failedAt.msecsTo(Clock::instance().now()) + kLostPlanSearchPauseMs > kLostPlanSearchMs) return QString();
        WorkflowPacing::pause(kLostPlanSearchPauseMs);
    }
}

void PlanCreationStep::saveInboundPlanId(const QString& planId) {
    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    if (!context) return;
    StoreError error;
    const QList<Batch*> rows = context->fetchObjects<Batch>(
        Batch::fetchRequest().where(Predicate::equal(QStringLiteral("batchid"), m_state.staid)), &error);
    if (!error.isNull()) {
        Log::write(QStringLiteral("Save error, %1").arg(error.toString()));
        return;
    }
    if (rows.isEmpty()) return;
    rows.first()->setInboundplanid(planId);
    StoreError saveError;
    if (!context->saveWithRetry_maxRetries_delay(&saveError, 3, 1.0)) Utilities::LogError_showMsg(saveError.toString(), false);
}

std::optional<GeneralResponse> PlanCreationStep::generatePackingOptions(const QString& planId) {
    std::optional<GeneralResponse> result;
    try {
        m_host.setProcessStatus(QStringLiteral("Generate packing options ..."));
        m_host.controlStatus(true);
        m_host.runLoopSlice(kSliceMs);
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        const GeneralResponse reply = client.generatePackingOptions(planId);
        if (reply.operationId && !reply.operationId->isEmpty()) {
            result = reply;
        } else {
            Utilities::ShowMessage_title_isError(
                reply.hasError() ? reply.errorText()
                                 : QStringLiteral("There is an error when generating packing options.\nPlease try again later"),
                kPlanErrorTitle, true);
        }
    } catch (const std::exception& e) {
        m_host.showException(e);
        result.reset();
    }
    m_host.controlStatus(false);
    return result;
}

void PlanCreationStep::listPackingOptions(const QString& planId) {
    try {
        m_host.setProcessStatus(QStringLiteral("Get packing options ..."));
        m_host.controlStatus(true);
        m_host.runLoopSlice(kSliceMs);
        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        auto take = [this](const ListPackingOptionsResponse& page) {
            for (const PackingOption& option : page.packingOptions) {
                if (option.status && option.status->compare(QLatin1String("EXPIRED"), Qt::CaseInsensitive) == 0) continue;
                m_state.PackingOptions.append(option);
            }
        };
        const ListPackingOptionsResponse first = client.listPackingOptions_nextToken(planId, QString());
        if (first.hasError()) {
            Utilities::ShowMessage_title_isError(first.errorText(), kPlanErrorTitle, true);
        } else {
            take(first);
            PageTokenGuard guard;
            QString next = first.pagination ? first.pagination->nextToken.value_or(QString()) : QString();
            while (guard.follow(next)) {
                WorkflowPacing::pause(kPagePauseMs);
                const ListPackingOptionsResponse page = client.listPackingOptions_nextToken(planId, guard.current());
                if (page.hasError()) break;
                take(page);
                next = page.pagination ? page.pagination->nextToken.value_or(QString()) : QString();
            }
        }
    } catch (const std::exception& e) {
        m_host.showException(e);
    }
    m_host.controlStatus(false);
}
