#pragma once
#include <QString>

// The settings of merchant-fulfilled tickets, one typed accessor per key,
// spelled as they are stored.
//
// Read rule: the stored text, or the default of the settings registry when
// the key is missing (the main screen seeds the ticket defaults at start-up).
// A flag is on when its text is a number other than 0 ("1"); a missing key,
// an empty text and any other text ("YES", "true") are off. A whole number is
// the text's leading number ("12abc" is 12; no number is 0).
class MFTicketSettings {
public:
    MFTicketSettings() = delete;

    // ---- advanced mode (shelf locations)
    // MF_UseMFTicket: advanced ticket mode on.
    static bool useMFTicket();
    // MF_SequenceLenght: the least number of digits of a ticket number's
    // counter, in both modes, as stored (0 when missing).
    static qint64 sequenceLenght();
    // MF_AutoPrint: advanced mode prints tickets automatically.
    static bool autoPrint();
    // MF_PrintPreview: advanced mode previews ticket prints.
    static bool printPreview();

    // ---- simple mode (one prefix and one counter)
    // TKIsPrintTicketLabel: simple mode on (while advanced mode is off).
    static bool isPrintTicketLabel();
    // TKPrefix: the prefix of every simple-mode ticket number.
    static QString prefix();
    // TKStartAt: the counter of the last simple-mode number issued.
    static qint64 startAt();
    // Stores TKStartAt as "%ld" and writes the settings file at once.
    static void setStartAt(qint64 counter);
    // TKIsAutoPrint: simple mode prints tickets automatically.
    static bool isAutoPrint();
    // TKIsPrintPreview: simple mode previews ticket prints.
    static bool isPrintPreview();
    // TKSequenceLength: seeded and shown by the preferences window; no
    // ticket number is formatted with it.
    static QString sequenceLength();

    // The flag rule above, for a stored text.
    static bool isOnText(const QString& text);
};
