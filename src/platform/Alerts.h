#pragma once
#include <QString>
#include <QStringList>

// Modal responses, as the platform numbers them: the first button is 1000,
// the second 1001, and so on.
constexpr long long kAlertFirstButton = 1000;
constexpr long long kAlertSecondButton = 1001;

struct AlertRequest {
    QString message;      // the alert's message text
    QString informative;  // smaller text under it (may be empty)
    QString windowTitle;  // the alert window's title
    bool warning = false; // warning style and caution icon, else informational
    QStringList buttons{QStringLiteral("OK")};
};

// Shows one alert and answers the modal response. Presenters always run on
// the GUI thread.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual long long present(const AlertRequest& request) = 0;
};

// QMessageBox on the GUI thread, centred on the screen.
class GuiAlertPresenter : public AlertPresenter {
public:
    long long present(const AlertRequest& request) override;
};

class Alerts {
public:
    // nullptr restores the GUI presenter. The caller keeps ownership.
    static void install(AlertPresenter* presenter);

    // Runs the alert on the GUI thread (a synchronous hop from other threads)
    // and answers its response. Once the program is exiting, an alert asked
    // from a worker shows nothing and answers the last button (the "no" or
    // "cancel" of a question).
    static long long run(const AlertRequest& request);
};
