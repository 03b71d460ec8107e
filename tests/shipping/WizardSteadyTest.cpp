// The placement wizard holds steady through its confirmation: closed from
// its title bar while the confirmation runs (the pause after the seller's
// yes, any of its marketplace waits, the success message), the confirmation
// runs to its end, and the close then acts on the finished wizard, as its
// Done button: the packing window is told 1 and closes.
#include "WizardTestSupport.h"

#include "platform/Modal.h"
#include "support/InsideWaits.h"
#include "support/ScriptedModal.h"

using namespace shiptest;

namespace {

class WizardSteady : public WizardTest {
protected:
    // Runs the wizard modally, as the packing window does, with Confirm
    // pressed on its carriers tab and `during` arranging the close; answers
    // the wizard's result.
    int confirmWithCloseDuring(const std::function<void(InsideWaits&, OVScanBoxShipDone&)>& during) {
        packedOnCarriers();
        OVScanBoxShipDone& w = *wizard;
        ScriptedModal modal;
        InsideWaits inside;
        modal.then([&](QDialog&) {
            during(inside, w);
            w.cmdConfirmClicked();
            // The wizard's own event loop turns once Confirm has returned.
            InsideWaits::letEventsRun();
        });
        return Modal::run(w);
    }
};

}  // namespace

TEST_F(WizardSteady, ClosedInThePauseAfterYesTheConfirmationEndsAndTheWizardEndsAsDone) {
    const int result = confirmWithCloseDuring([](InsideWaits& inside, OVScanBoxShipDone& w) {
        // The first wait after the question is the pause before the steps.
        inside.at(InsideWaits::Kind::Wait, 1, [&w] {
            InsideWaits::titleBarClose(&w);
            InsideWaits::letEventsRun();
        });
    });
    EXPECT_EQ(alertTexts().last(), "2 shipments created successfully!");
    EXPECT_EQ(requestsOf("POST", "/transportationOptions/confirmation"), 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(wizard->_action, 1);
}

TEST_F(WizardSteady, ClosedInEveryWaitOfTheConfirmationAndInItsMessagesTheConfirmationStillEnds) {
    const int result = confirmWithCloseDuring([](InsideWaits& inside, OVScanBoxShipDone& w) {
        const auto close = [&w](int) {
            InsideWaits::titleBarClose(&w);
            InsideWaits::letEventsRun();
        };
        inside.every(InsideWaits::Kind::Wait, close);
        inside.every(InsideWaits::Kind::Dialog, close);
    });
    EXPECT_EQ(alertTexts().last(), "2 shipments created successfully!");
    EXPECT_EQ(storedShipments().size(), 7);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(wizard->_action, 1);
}
