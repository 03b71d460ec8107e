#include "support/print/CupsSandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>

namespace {

struct SandboxState {
    QString reason;  // why there is no daemon; empty when there is one
    QString server;
    QString output;
};

// The state file is a shell fragment of KEY=value lines (values shell-quoted
// by printf %q; the paths the script makes need no quoting).
SandboxState readState() {
    SandboxState state;
    const QString path = QStringLiteral(ORV_CUPS_STATE_FILE);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        state.reason = QStringLiteral("no CUPS sandbox: the fixture \"cups\" wrote no state file %1 "
                                      "(run the test through ctest)")
                           .arg(path);
        return state;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq <= 0) continue;
        const QByteArray key = line.left(eq);
        QString value = QString::fromUtf8(line.mid(eq + 1));
        // printf %q escapes with backslashes.
        static const QRegularExpression escaped(QStringLiteral("\\\\(.)"));
        value.replace(escaped, QStringLiteral("\\1"));
        if (key == "ORV_CUPS_UNAVAILABLE") state.reason = value;
        if (key == "CUPS_SERVER") state.server = value;
        if (key == "ORV_CUPS_PDF_OUT") state.output = value;
    }
    if (state.reason.isEmpty() && (state.server.isEmpty() || !QFile::exists(state.server)))
        state.reason = QStringLiteral("no CUPS sandbox: its socket %1 is gone").arg(state.server);
    return state;
}

const SandboxState& sandboxState() {
    static const SandboxState state = readState();
    return state;
}

}  // namespace

QString CupsSandbox::attach() {
    const SandboxState& state = sandboxState();
    if (!state.reason.isEmpty()) return state.reason;
    qputenv("CUPS_SERVER", QFile::encodeName(state.server));
    cupsSetServer(QFile::encodeName(state.server).constData());
    static const QByteArray user = "orvanta-test-" + QByteArray::number(QCoreApplication::applicationPid());
    cupsSetUser(user.constData());
    return QString();
}

QString CupsSandbox::outputFolder() { return sandboxState().output; }

QList<int> CupsSandbox::jobIds() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 1, CUPS_WHICHJOBS_ALL);
    QList<int> ids;
    for (int i = 0; i < count; ++i) ids << jobs[i].id;
    cupsFreeJobs(count, jobs);
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString CupsSandbox::jobAttribute(int jobId, const char* name) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QString value;
    if (response) {
        if (ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO)) {
            char text[1024];
            ippAttributeString(attribute, text, sizeof text);
            value = QString::fromUtf8(text);
        }
        ippDelete(response);
    }
    return value;
}

QByteArray CupsSandbox::submittedDocument(int jobId) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DOCUMENT);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "document-number", 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    QTemporaryFile file;
    if (!file.open()) {
        ippDelete(request);
        return QByteArray();
    }
    ipp_t* response = cupsDoIORequest(CUPS_HTTP_DEFAULT, request, "/", -1, file.handle());
    const bool found = response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
    ippDelete(response);
    if (!found) return QByteArray();
    file.seek(0);
    return file.readAll();
}

QString CupsSandbox::waitForOutput(int jobId) {
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        const QString state = jobAttribute(jobId, "job-state");
        if (state == QLatin1String("completed") || state == QLatin1String("aborted") ||
            state == QLatin1String("canceled"))
            break;
        QThread::msleep(100);
    }
    const QStringList files =
        QDir(outputFolder()).entryList({QStringLiteral("*-job_%1.pdf").arg(jobId)}, QDir::Files);
    return files.isEmpty() ? QString() : outputFolder() + QLatin1Char('/') + files.first();
}
