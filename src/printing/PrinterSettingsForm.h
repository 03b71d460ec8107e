#pragma once
#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QWidget;

// The printer and label-size choices of the label kinds, as both the
// preferences' printer pane and the printer settings window show them: one
// printer combo and one size combo per kind. One routine loads them, saves
// them and prints the test labels, for whichever kinds a window has.
//
// Load, kind by kind in the order two-dimensional, FNSKU, ticket, box-id,
// product-id: the size combo gets its catalogue's list and, when a size is
// stored, that text (also when it is not one of the items); the printer combo
// gets the installed printers with the stored one selected (the
// application's printer when none is stored; nothing when the stored one is
// not installed). Save, in the same kind order, stores each kind's printer
// text and then its size text, as shown (also when empty).
//
// Test prints use the texts the combos show, not the stored settings, and
// never preview. GUI thread only.
class PrinterSettingsForm {
public:
    enum class Kind { BoxContent, FNSKU, Ticket, BoxId, ProductId };
    static constexpr int kKinds = 5;

    void setCombos(Kind kind, QComboBox* printer, QComboBox* label);

    void load();
    void save();

    // Prints the kind's test label after its checks: an empty printer text
    // shows `printerMissingMessage`, an empty size text the kind's own
    // message (both titled "Invalid"), and the empty combo gets the focus.
    // FNSKU: "X004OUUOSV", "Emotional Intelligence 2.0", "Used - Very Good";
    // product id: the same with "0974320625"; box id: "P1 / B1". Ticket
    // labels belong to the ticket subsystem, which prints its own sample
    // ticket (setTicketTestPrint).
    void testPrint(Kind kind, QWidget* window, const QString& printerMissingMessage);

    // The ticket subsystem's test print: a sample ticket on the label size
    // and printer given. Registered at start-up; empty removes it.
    using TicketTestPrint = std::function<void(const QString& label, const QString& printer, QWidget* window)>;
    static void setTicketTestPrint(TicketTestPrint print);

private:
    struct Combos {
        QComboBox* printer = nullptr;
        QComboBox* label = nullptr;
    };
    std::array<Combos, kKinds> m_combos{};
};
