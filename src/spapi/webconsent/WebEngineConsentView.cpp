/*
 * Shows a web page for the consent step and turns the engine's load events into a finished or a
 * failed report. The page's loadingChanged signal feeds one handler, which sorts each event by
 * status, then error domain, then error code. The parent widget may delete the view first, so it
 * is held in a QPointer and the load calls test it. prepareProcess() has to run before the
 * application object is created; install() registers the factory for these views.
 */
#include "spapi/webconsent/WebEngineConsentView.h"

#include "platform/Log.h"
#include "spapi/webconsent/WebConsent.h"

#include <QCoreApplication>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace {
// net::ERR_ABORTED: the load was replaced by another or stopped.
constexpr int kLoadAborted = -3;
}  // namespace

WebEngineConsentView::WebEngineConsentView(QWidget* parent) : m_view(new QWebEngineView(parent)) {
    m_view->setObjectName(QStringLiteral("wkWebView"));
    connect(m_view->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
}

WebEngineConsentView::~WebEngineConsentView() {
    // The delegate is cleared first, so nothing the view signals while it is torn down is passed
    // on. The pointer is null if the parent already deleted the view, and deleting null does
    // nothing.
    setDelegate({});
    delete m_view.data();
}

QWidget* WebEngineConsentView::widget() { return m_view; }

void WebEngineConsentView::load(const QUrl& address) {
    if (m_view) m_view->load(address);
}

void WebEngineConsentView::stopLoading() {
    if (m_view) m_view->stop();
}

QUrl WebEngineConsentView::currentAddress() const { return m_view ? m_view->url() : QUrl(); }

void WebEngineConsentView::loadingChanged(const QWebEngineLoadingInfo& info) {
    if (!m_view) return;
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            reportFinished(m_view->url());
            return;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            break;
        default:
            return;
    }
    const QWebEngineLoadingInfo::ErrorDomain domain = info.errorDomain();
    if (domain == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        reportFinished(m_view->url());
        return;
    }
    if (info.errorCode() == kLoadAborted) return;
    const bool provisional = domain == QWebEngineLoadingInfo::ConnectionErrorDomain ||
                             domain == QWebEngineLoadingInfo::DnsErrorDomain ||
                             domain == QWebEngineLoadingInfo::CertificateErrorDomain ||
                             domain == QWebEngineLoadingInfo::HttpErrorDomain;
    QString error = info.errorString();
    // Passing both texts to one arg() call fills the markers in a single pass. With chained calls,
    // a "%2F" inside the address would be taken for the second marker.
    if (error.isEmpty()) error = QStringLiteral("The page %1 could not be loaded (error %2)").arg(info.url().toString(), QString::number(info.errorCode()));
    reportFailed(error, provisional);
}

void WebConsent::prepareProcess() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium refuses to start as root with its sandbox on. A value already set in the
    // environment is kept.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        Log::write(QStringLiteral("Orvanta runs as root: the web engine's sandbox is turned off "
                                  "(QTWEBENGINE_DISABLE_SANDBOX=1)"));
    }
}

void WebConsent::install() {
    ConsentViews::install([](QWidget* parent) { return std::make_unique<WebEngineConsentView>(parent); });
}
