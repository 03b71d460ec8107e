#pragma once
#include "spapi/ConsentView.h"

#include <QObject>
#include <QPointer>
#include <QWebEngineView>

class QWebEngineLoadingInfo;


// ConsentView on a QWebEngineView. A finished load, and a load that ended in
// an HTTP error status (the page is still shown), report the view's address;
// a load that never reached a page (connection, name lookup, certificate or
// HTTP transport failure) fails provisionally, any other failure as a failed
// navigation. A load cut short by the next navigation or by stopLoading()
// reports nothing.
class WebEngineConsentView : public QObject, public ConsentView {
    Q_OBJECT
public:
    explicit WebEngineConsentView(QWidget* parent);
    ~WebEngineConsentView() override;

    QWidget* widget() override;
    void load(const QUrl& address) override;
    void stopLoading() override;
    QUrl currentAddress() const override;

    QWebEngineView* view() const { return m_view; }

private:
    void loadingChanged(const QWebEngineLoadingInfo& info);
    QPointer<QWebEngineView> m_view;
};
