/*
 * Brings prep details from the marketplace into the batch's lines, then declares "no prep" where
 * that applies. Both halves walk m_state.full_data, gather distinct SKUs into groups and hand each
 * group to the overload that makes one request. The query half has to come first, because it
 * stores the prep category by which the declaration half leaves lines out. m_state also carries
 * the collected error texts, emptied once per query run, and the repeat counter, set back once per
 * group.
 */
#include "sta/PrepDetailsStep.h"

#include "app/AppDelegate.h"
#include "app/OVMessage.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "spapi/SPAPIUtils.h"
#include "sta/WorkflowHost.h"
#include "sta/WorkflowPacing.h"
#include "sta/WorkflowState.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <exception>

namespace {

const QString kFcProvided = QStringLiteral("FC_PROVIDED");
const QString kItemLabeling = QStringLiteral("ITEM_LABELING");

// Error texts may spell a SKU differently from the stored one, so two spellings also count as the
// same when their encoded forms agree.
bool sameSku(const QString& entry, const QString& piece) {
    return entry == piece || SPAPIUtils::encodeValue(entry) == SPAPIUtils::encodeValue(piece);
}

// A detail that came without a list of prep types counts as not having the type. The comparison is
// exact, letter case included.
bool hasPrepType(const MskuPrepDetail& detail, const QString& type) {
    return detail.prepTypes && detail.prepTypes->contains(type);
}

}  // namespace

QString PrepDetailsStep::invalidSkusNote() {
    return QStringLiteral("\n\nInvalid skus will be excluded from the batch automatically.");
}

// Unknown or empty constraints fall through to SELLER, so callers that want NONE for a missing
// constraint pass "NONE_ONLY" themselves.
QString PrepDetailsStep::ownerOf(const QString& constraint) {
    if (constraint.compare(QLatin1String("NONE_ONLY"), Qt::CaseInsensitive) == 0) return QStringLiteral("NONE");
    if (constraint.compare(QLatin1String("AMAZON_ONLY"), Qt::CaseInsensitive) == 0) return QStringLiteral("AMAZON");
    return QStringLiteral("SELLER");
}

// An explicit constraint wins. Without one, the prep types decide: a detail listing ITEM_LABELING
// gives SELLER, and one without it gives NONE.
QString PrepDetailsStep::labelOwnerOf(const MskuPrepDetail& detail) {
    if (detail.labelOwnerConstraint && !detail.labelOwnerConstraint->isEmpty()) return ownerOf(*detail.labelOwnerConstraint);
    if (hasPrepType(detail, kItemLabeling)) return ownerOf(QStringLiteral("SELLER_ONLY"));
    return ownerOf(QStringLiteral("NONE_ONLY"));
}

// Tried in order: the reply's own constraint, then the FC_PROVIDED category, then the
// ITEM_LABELING prep type. With no constraint, category FC_PROVIDED gives SELLER even when no prep
// types came, and category NONE without labeling gives NONE.
QString PrepDetailsStep::prepOwnerOf(const MskuPrepDetail& detail) {
    if (detail.prepOwnerConstraint) return ownerOf(*detail.prepOwnerConstraint);
    if (detail.prepCategory && detail.prepCategory->compare(kFcProvided, Qt::CaseInsensitive) == 0) {
        return ownerOf(QStringLiteral("SELLER_ONLY"));
    }
    if (hasPrepType(detail, kItemLabeling)) return ownerOf(QStringLiteral("SELLER_ONLY"));
    return ownerOf(QStringLiteral("NONE_ONLY"));
}

QList<QStringList> PrepDetailsStep::bracketedSkus(const QString& errorText) {
    // The lazy match ends at the first closing bracket, so "[A, B] bad, [C]" gives two lists, {A,
    // B} and {C}. A greedy one would take everything from A to C as a single list.
    static const QRegularExpression brackets(QStringLiteral("\\[(.*?)\\]"));
    QList<QStringList> lists;
    QRegularExpressionMatchIterator it = brackets.globalMatch(errorText);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QStringList pieces;
        for (const QString& piece : m.captured(1).split(QLatin1Char(','))) pieces.append(Utilities::TrimString(piece));
        lists.append(pieces);
    }
    return lists;
}

// ============================================================================ the query half

bool PrepDetailsStep::listPrepDetails() {
    bool answer = true;
    // Emptied once per run and not per group, so that showError() at the end can present the
    // errors of all groups together.
    m_state.lastErrors.clear();
    m_host.setProcessStatus(QStringLiteral("Get preparation details ..."));
    m_host.controlStatus(true);
    try {
        m_host.runLoopSlice(kSliceMs);
        QStringList group;
        QSet<QString> asked;
        auto send = [&] {
            // Each group gets its own allowance of repeats; without this a troublesome first group
            // would use up those of the later ones.
            m_state.tryCount = 0;
            if (!listPrepDetails(group)) answer = false;
            group.clear();
        };
        for (BatchDetails* line : m_state.full_data) {
            // Lines already marked by an earlier run are passed over, so running this half again
            // asks just for what is still lacking.
            if (!line->active() || line->isGetPrep() == 1) continue;
            // A SKU on several lines is asked once; its details reach every line.
            if (asked.contains(line->sku())) continue;
            asked.insert(line->sku());
            group.append(line->sku());
            // With 250 distinct SKUs this sends 100 twice, and the remaining 50 go out after the
            // loop.
            if (group.size() == kSkusPerRequest) send();
        }
        if (!group.isEmpty()) send();
        showError();
    } catch (const std::exception& e) {
        m_host.showException(e);
        answer = false;
    }
    // Placed after the catch block so that the status is switched back on failure as well.
    m_host.controlStatus(false);
    return answer;
}

// The group is taken by value because invalid SKUs are struck from it before the repeat. The
// repeat is a recursive call, bounded by m_state.tryCount, which the caller has to set to 0 first.
bool PrepDetailsStep::listPrepDetails(QStringList group) {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    const ListPrepDetailsResponse reply = client.listPrepDetails(FulfillmentInbound2024::prepDetailsSkuList(group));
    if (reply.hasError()) {
        const QString error = reply.errorText();
        bool namedInvalid = false;
        for (const QStringList& pieces : bracketedSkus(error)) {
            namedInvalid = true;
            for (const QString& piece : pieces) {
                // Empty brackets yield one empty piece, which names no SKU and must not be matched
                // against the lines.
                if (piece.isEmpty()) continue;
                group.removeIf([&](const QString& entry) { return sameSku(entry, piece); });
                for (BatchDetails* line : m_state.full_data) {
                    if (line->sku().compare(piece, Qt::CaseInsensitive) == 0) {
                        line->setActive(false);
                        break;
                    }
                }
            }
        }
        m_state.lastErrors.append(error);
        if (m_state.lastErrors.size() >= kErrorsShownAt) showError();
        // A repeat makes sense when the reply named SKUs and others remain; an error without
        // brackets would meet the same request again. Counting from 0 to 6 allows the first
        // request plus six repeats, seven in all.
        if (namedInvalid && !group.isEmpty() && m_state.tryCount < kMaxRepeats) {
            m_host.showSummary();
            ++m_state.tryCount;
            WorkflowPacing::pause(kRepeatPauseMs);
            listPrepDetails(group);
        }
        // A reply that named invalid SKUs ends the run with no, also when the repeat succeeded.
        return false;
    }

    AppDelegate* app = AppDelegate::shared();
    StoreContext* context = app ? app->managedObjectContext() : nullptr;
    // Checked before any line is touched, so without a store the details are not half applied.
    if (!context) return false;
    QHash<QString, QList<BatchDetails*>> bySku;
    for (BatchDetails* line : m_state.full_data) {
        // A reply entry without an msku looks up the empty key, and a null SKU would hash to the
        // same key, so such lines stay out of the index.
        if (!line->sku().isNull()) bySku[line->sku()].append(line);
    }
    for (const MskuPrepDetail& detail : reply.mskuPrepDetails) {
        const auto found = bySku.constFind(detail.msku.value_or(QString()));
        if (found == bySku.constEnd()) continue;
        const QString label = labelOwnerOf(detail);
        const QString prep = prepOwnerOf(detail);
        for (BatchDetails* line : *found) {
            line->setPrepCategory(detail.prepCategory.value_or(QStringLiteral("")));
            line->setLabelowner(label);
            line->setPrepowner(prep);
            // This mark is what the query loop tests to skip the line next time.
            line->setIsGetPrep(1);
        }
    }
    // A reply that matched no line and changed nothing needs no save and still counts as success.
    if (!context->hasChanges()) return true;
    StoreError error;
    if (context->saveWithRetry_maxRetries_delay(&error, 3, 1.0)) return true;
    // The workflow stops here: the seller is told why.
    Utilities::LogError_showMsg(error.toString(), true);
    return false;
}

void PrepDetailsStep::showError() {
    if (m_state.lastErrors.isEmpty()) return;
    OVMessage message;
    message.setTitle(QStringLiteral("Error"));
    message.setMsg(m_state.lastErrors.join(QStringLiteral("\n\n")) + invalidSkusNote());
    message.setAllowGoBack(false);
    message.setIswarning(true);
    Modal::run(message);
    m_host.runLoopSlice(kAfterMessageMs);
}

// ============================================================================ the declaration half

bool PrepDetailsStep::setPrepDetails() {
    bool answer = true;
    m_host.setProcessStatus(QStringLiteral("Set preparation details ..."));
    m_host.controlStatus(true);
    try {
        m_host.runLoopSlice(kSliceMs);
        QList<MskuPrepDetailInput> group;
        QSet<QString> declared;
        auto send = [&] {
            if (!setPrepDetails(group)) answer = false;
            group.clear();
        };
        for (BatchDetails* line : m_state.full_data) {
            if (!line->active()) continue;
            // The category was stored by the query half. A line that has none yet is not equal to
            // FC_PROVIDED and is therefore declared.
            if (line->prepCategory().compare(kFcProvided, Qt::CaseInsensitive) == 0) continue;
            if (declared.contains(line->sku())) continue;
            // Entered after the filters, so a SKU whose first line was skipped can still be
            // declared through a later one.
            declared.insert(line->sku());
            MskuPrepDetailInput entry;
            entry.msku = line->sku();
            entry.prepCategory = QStringLiteral("NONE");
            entry.prepTypes = QStringList{QStringLiteral("ITEM_NO_PREP")};
            group.append(entry);
            if (group.size() == kSkusPerRequest) send();
        }
        if (!group.isEmpty()) send();
    } catch (const std::exception& e) {
        m_host.showException(e);
        answer = false;
    }
    m_host.controlStatus(false);
    return answer;
}

bool PrepDetailsStep::setPrepDetails(const QList<MskuPrepDetailInput>& group) {
    FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
    SetPrepDetailsRequest request;
    // Without a credential the marketplace id is null and the request is still sent; its reply
    // then decides.
    request.marketplaceId = client.credential ? client.credential->marketplaceid : QString();
    request.mskuPrepDetails = group;
    const GeneralResponse reply = client.setPrepDetails(request);
    if (reply.hasError()) {
        Utilities::ShowMessage_title_isError(reply.errorText(), QStringLiteral("Error"), true);
        return false;
    }
    // The declaration is carried out as an operation on the marketplace's side. Without an id
    // there is nothing to wait for, so this counts as failed even though the reply had no error.
    if (!reply.operationId || reply.operationId->isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Cannot set prep. information.\nPlease try again"),
                                             QStringLiteral("Error"), true);
        return false;
    }
    // The group's answer is the outcome of the wait, not of the request that started it.
    return WorkflowPacing::waitForOperation(m_host, *reply.operationId, QStringLiteral("Set preparation details"));
}
