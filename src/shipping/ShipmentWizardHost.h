#pragma once
// What the wizard's steps need of the wizard window: the status text and busy
// state, the drawing slices and page pauses, the two choices' texts, and the
// poller's delegate. GUI thread.
#include "spapi/PageWalker.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class OperationStatusDelegate;
struct GeneralResponse;

class ShipmentWizardHost {
public:
    virtual ~ShipmentWizardHost() = default;

    virtual void setProcessStatus(const QString& text) = 0;
    virtual void controlStatus(bool busy) = 0;
    // Runs the event loop for `ms` so the window is drawn.
    virtual void runLoopSlice(int ms) = 0;
    // The pause between page requests (a sleep on the clock; the window
    // stays drawn and its input is swallowed).
    virtual void pausePage(int ms) = 0;
    // Waits for an operation with the window as the poller's delegate.
    virtual bool waitForOperation(const QString& operationId, const QString& stepTitle, bool showWarnings) = 0;

    // The text of the placement and carrier choices.
    virtual QString placementChoiceText() const = 0;
    virtual QString carrierChoiceText() const = 0;

    // One marketplace step as the window shows it: its status text, the busy
    // state around it and a drawing slice before the work. An exception is
    // logged and shown and counts as a failure. Answers the work's result.
    bool runStep(const QString& status, const std::function<bool()>& work);
    // The reply of an asynchronous operation: waits for the operation when the
    // marketplace started one; otherwise shows the reply's error (if any)
    // under `errorTitle`. True only for an operation that succeeded, or for a
    // confirmation found confirmed in the marketplace's state (settledFromState):
    // then `*held` (when given) is what the marketplace holds (heldOptions),
    // which may be another option than the one the step asked for.
    bool awaitOperation(const GeneralResponse& reply, const QString& stepTitle, bool showWarnings,
                        const QString& errorTitle, QMap<QString, QString>* held = nullptr);

    // Every page of a list the wizard reads (`read` with each page's token),
    // 1.0 s apart; none, its failure shown titled "Error", when a page could
    // not be read: a list is never taken shorter than the marketplace holds it.
    template <class Page>
    std::optional<QList<Page>> readPages(const std::function<Page(const QString& token)>& read, const QString& what) {
        PagesRead<Page> all = readEveryPage<Page>({
            .read = [&](const QString& token) { return std::optional(read(token)); },
            .failure = [](const Page& page) { return page.errorText(); },
            .nextToken = paginationNextToken<Page>,
            .beforePage = [this](int) { pausePage(kPagePauseMs); },
            .what = what,
        });
        if (!all.whole()) {
            showPageFailure(all.error);
            return std::nullopt;
        }
        return std::move(all.pages);
    }

    // The drawing slice before each step.
    static constexpr int kSliceMs = 500;
    // The pause before each further page of a list.
    static constexpr int kPagePauseMs = 1000;

private:
    static void showPageFailure(const QString& error);
};
