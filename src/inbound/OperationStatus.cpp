#include "inbound/OperationStatus.h"

#include "app/ExceptionDelegate.h"
#include "app/OVMessage.h"
#include "app/Utilities.h"
#include "inbound/FulfillmentInbound2024.h"
#include "inbound/UnsettledConfirmations.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Modal.h"

#include <exception>

namespace {

bool sameText(const std::optional<QString>& text, const char* expected) {
    return text && text->compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

bool hasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

QString OperationStatus::awaitingText() { return QStringLiteral("Awaiting Amazon response ...."); }

QString OperationStatus::doneText() { return QStringLiteral("DONE"); }

QString OperationStatus::timeLimitText(const QString& stepTitle) {
    return QStringLiteral("Amazon has not finished '%1' after 30 minutes. Please try again later.").arg(stepTitle);
}

QString OperationStatus::failedWithoutProblemsText(const QString& stepTitle) {
    return QStringLiteral("Amazon reports that '%1' failed, without saying why. Please try again.").arg(stepTitle);
}

QString OperationStatus::warningText(const InboundOperationStatus& status) {
    QStringList entries;
    for (const OperationProblem& problem : status.operationProblems) {
        if (!sameText(problem.severity, "WARNING") || !hasText(problem.message)) continue;
        // Every plan from an unverified ship-from address says so; it is not worth a stop.
        if (problem.message->contains(QLatin1String("Address was unable to be verified"), Qt::CaseInsensitive)) continue;
        QString entry = *problem.message;
        if (hasText(problem.details)) entry += QLatin1Char('\n') + *problem.details;
        entries.append(entry);
    }
    return entries.join(QStringLiteral("\n\n"));
}

QString OperationStatus::failureText(const InboundOperationStatus& status) {
    QStringList entries;
    for (const OperationProblem& problem : status.operationProblems) {
        QString entry = problem.code.value_or(QString());
        if (hasText(problem.message)) entry += QLatin1Char('\n') + *problem.message;
        if (hasText(problem.details)) entry += QLatin1Char('\n') + *problem.details;
        entries.append(entry);
    }
    const QString text = entries.join(QStringLiteral("\n\n"));
    return text.trimmed().isEmpty() ? QString() : text;
}

OperationStatusDelegate* OperationStatus::delegate() const {
    const std::shared_ptr<OperationStatusDelegate*> alive = m_delegate.lock();
    return alive ? *alive : nullptr;
}

void OperationStatus::setDelegate(OperationStatusDelegate* delegate) {
    m_delegate = delegate ? delegate->weakReference() : std::weak_ptr<OperationStatusDelegate*>();
}

void OperationStatus::report(const QString& title) {
    if (OperationStatusDelegate* d = delegate()) d->doControlStatus_title(true, title);
}

void OperationStatus::slice(int ms) {
    if (pump) {
        pump(ms);
    } else {
        Dispatch::pumpFor(ms);
    }
}

bool OperationStatus::showMessage(const QString& stepTitle, const QString& text, bool allowGoBack) {
    bool goback = false;
    Dispatch::syncMain([&] {
        OVMessage message;
        message.setTitle(stepTitle);
        message.setMsg(text);
        message.setAllowGoBack(allowGoBack);
        message.setIswarning(true);
        Modal::run(message);
        goback = message.goback();
    });
    slice(kAfterMessageMs);
    return goback;
}

bool OperationStatus::getOperationStatus_stepTitle_showwarning(const QString& operationId, const QString& stepTitle,
                                                               bool showwarning) {
    bool result = false;
    try {
        result = wait(operationId, stepTitle, showwarning);
    } catch (const std::exception& e) {
        // A wait that broke off never counts as the operation's success.
        Utilities::LogException_showMsg(e, true);
        result = false;
    } catch (...) {
        Utilities::LogException_showMsg(ExceptionDelegate::describeCurrent(), true);
        result = false;
    }
    report(doneText());
    return result;
}

bool OperationStatus::wait(const QString& operationId, const QString& stepTitle, bool showwarning) {
    const QDateTime started = Clock::instance().now();
    // Errors the request that started the operation carried beside its id:
    // shown with the operation's own outcome, whatever the caller asked.
    const QString startErrors = SPAPIClient::takeStartedOperationWarnings(operationId);
    const auto withStartErrors = [&startErrors](const QString& text) {
        if (startErrors.isEmpty()) return text;
        return text.isEmpty() ? startErrors : text + QStringLiteral("\n\n") + startErrors;
    };
    for (;;) {
        report(awaitingText());
        slice(kSliceMs);

        FulfillmentInbound2024 client = FulfillmentInbound2024::InitUsingDefaultAccount();
        const InboundOperationStatus status = client.getInboundOperationStatus(operationId);

        if (status.hasError()) {
            showMessage(stepTitle, status.errorText(), false);
            return false;
        }
        // A status reply that names no status says nothing of the operation:
        // it is no success.
        if (!status.operationStatus || status.operationStatus->trimmed().isEmpty()) {
            showMessage(stepTitle, SPAPIClient::unreadableReplyText(), false);
            return false;
        }
        // Read to its end: a confirmation that started it is no longer of unknown outcome.
        if (sameText(status.operationStatus, "SUCCESS") || sameText(status.operationStatus, "FAILED")) {
            UnsettledConfirmations::operationSettled(operationId);
        }
        if (sameText(status.operationStatus, "SUCCESS")) {
            const QString warnings = withStartErrors(showwarning ? warningText(status) : QString());
            if (warnings.isEmpty()) return true;
            return !showMessage(stepTitle, warnings, true);
        }
        if (sameText(status.operationStatus, "FAILED")) {
            // A failure is said also when the marketplace gives no problem.
            QString problems = failureText(status);
            if (problems.isEmpty()) problems = failedWithoutProblemsText(stepTitle);
            showMessage(stepTitle, withStartErrors(problems), false);
            return false;
        }

        // Still at work (IN_PROGRESS, or a status this program does not know).
        if (started.msecsTo(Clock::instance().now()) >= std::chrono::milliseconds(kTimeLimit).count()) {
            Log::write(QStringLiteral("Operation %1 (%2) not finished after %3 minutes")
                           .arg(operationId, stepTitle, QString::number(kTimeLimit.count())));
            showMessage(stepTitle, timeLimitText(stepTitle), false);
            return false;
        }
        if (sameText(status.operationStatus, "IN_PROGRESS")) {
            // The pause keeps the window drawn, as every wait on the GUI thread does.
            Dispatch::runWaiting([] { Clock::instance().sleepFor(kInProgressPause); });
        }
    }
}
