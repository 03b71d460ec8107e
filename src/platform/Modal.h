#pragma once

class QDialog;

// Every modal window of the program runs through here, so tests can fill a
// window's controls and press its buttons without an event loop.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Runs the dialog modally and answers its result code.
    virtual int run(QDialog& dialog) = 0;
};

class Modal {
public:
    // nullptr restores the GUI runner (QDialog::exec). The caller keeps ownership.
    static void install(ModalRunner* runner);
    // Runs on the GUI thread (a synchronous hop from other threads).
    static int run(QDialog& dialog);
    // Makes the dialog's default button the one Return presses whichever
    // button has the focus: every other push button stops being an
    // auto-default. A dialog without a default button is left alone. Call it
    // once the dialog's buttons are made.
    static void keepReturnOnDefaultButton(QDialog& dialog);
};
