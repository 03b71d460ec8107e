#pragma once
// The embedded browser view that shows the marketplace's consent page in the
// account-connection window. The web engine lives in a target of its own
// (src/spapi/webconsent), which installs its factory at start-up; without one
// the window offers only the default browser and the pasted address.
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

class ConsentView {
public:
    // What the view reports, on the GUI thread.
    struct Delegate {
        std::function<void(const QUrl& address)> didFinishNavigation;  // a page finished loading
        std::function<void(const QString& error)> didFailNavigation;   // a committed page failed
        std::function<void(const QString& error)> didFailProvisionalNavigation;  // no page was reached
    };

    virtual ~ConsentView() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& address) = 0;
    virtual void stopLoading() = 0;
    virtual QUrl currentAddress() const = 0;

    // An empty delegate detaches the window.
    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    const Delegate& delegate() const { return m_delegate; }

protected:
    // For the views: hand an event to the delegate, when one is attached.
    void reportFinished(const QUrl& address) {
        if (m_delegate.didFinishNavigation) m_delegate.didFinishNavigation(address);
    }
    void reportFailed(const QString& error, bool provisional) {
        const auto& handler = provisional ? m_delegate.didFailProvisionalNavigation : m_delegate.didFailNavigation;
        if (handler) handler(error);
    }

private:
    Delegate m_delegate;
};

class ConsentViews {
public:
    using Factory = std::function<std::unique_ptr<ConsentView>(QWidget* parent)>;
    // An empty factory removes the embedded view.
    static void install(Factory factory);
    static bool available();
    // A new view, or nullptr when none is installed.
    static std::unique_ptr<ConsentView> create(QWidget* parent);
};
