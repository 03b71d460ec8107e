#pragma once
#include "app/SettingsGroup.h"
#include "platform/CountText.h"

#include <QString>

#include <optional>

// The settings of merchant-fulfilled tickets, one typed accessor per key,
// spelt as they are stored. The read rules are SettingsGroup's; each accessor
// names its own. The preferences window writes them through the setters; the
// main screen seeds the missing ones at start-up (seedDefaults).
class MFTicketSettings : public SettingsGroup {
public:
    explicit MFTicketSettings(Settings& store) : SettingsGroup(store) {}
    MFTicketSettings() = default;

    // ---- advanced mode (shelf locations)
    // (the advanced page writes the flags as "1"/"0")
    // "MF_UseMFTicket": advanced ticket mode on. Number not 0.
    bool useMFTicket() const { return numberNotZero("MF_UseMFTicket"); }
    void setUseMFTicket(bool on) { writeText("MF_UseMFTicket", on ? QStringLiteral("1") : QStringLiteral("0")); }
    // "MF_SequenceLenght": the least number of digits of a ticket number's
    // counter, in both modes. The text or default read as a count from 0 to
    // kMostDigits (CountText: "12abc", "-1" or a number above it is no
    // count); missing or empty reads 0 (no least width). The
    // advanced page shows and writes its text.
    CountText::Read sequenceLenght() const;
    QString sequenceLenghtText() const { return textOrDefault("MF_SequenceLenght"); }
    void setSequenceLenghtText(const QString& digits) { writeText("MF_SequenceLenght", digits); }
    // "MF_AutoPrint": advanced mode prints tickets automatically. Number not 0.
    bool autoPrint() const { return numberNotZero("MF_AutoPrint"); }
    void setAutoPrint(bool on) { writeText("MF_AutoPrint", on ? QStringLiteral("1") : QStringLiteral("0")); }
    // "MF_PrintPreview": advanced mode previews ticket prints. Number not 0.
    bool printPreview() const { return numberNotZero("MF_PrintPreview"); }
    void setPrintPreview(bool on) { writeText("MF_PrintPreview", on ? QStringLiteral("1") : QStringLiteral("0")); }

    // ---- simple mode (one prefix and one counter)
    // "TKIsPrintTicketLabel": simple mode on (while advanced mode is off).
    // Number not 0; written as a boolean.
    bool isPrintTicketLabel() const { return numberNotZero("TKIsPrintTicketLabel"); }
    void setIsPrintTicketLabel(bool on) { writeBool("TKIsPrintTicketLabel", on); }
    // "TKPrefix": the prefix of every simple-mode ticket number. Text or default.
    QString prefix() const { return textOrDefault("TKPrefix"); }
    void setPrefix(const QString& prefix) { writeText("TKPrefix", prefix); }
    // "TKStartAt": the counter of the last simple-mode number issued. The
    // text or default read as a count from 0 to kLargestCounter (CountText);
    // the preferences window shows and writes its text as it is typed.
    CountText::Read startAt() const;
    QString startAtText() const { return textOrDefault("TKStartAt"); }
    void setStartAtText(const QString& counter) { writeText("TKStartAt", counter); }
    // Stores the counter as "%lld" and writes the settings file at once;
    // false when the file could not be written.
    bool setStartAt(qint64 counter);
    // "TKIsAutoPrint": simple mode prints tickets automatically. Number not 0; written as a boolean.
    bool isAutoPrint() const { return numberNotZero("TKIsAutoPrint"); }
    void setIsAutoPrint(bool on) { writeBool("TKIsAutoPrint", on); }
    // "TKIsPrintPreview": simple mode previews ticket prints. Number not 0; written as a boolean.
    bool isPrintPreview() const { return numberNotZero("TKIsPrintPreview"); }
    void setIsPrintPreview(bool on) { writeBool("TKIsPrintPreview", on); }
    // "TKSequenceLength": seeded and shown by the preferences window; no
    // ticket number is formatted with it. Text or default.
    QString sequenceLength() const { return textOrDefault("TKSequenceLength"); }
    void setSequenceLength(const QString& digits) { writeText("TKSequenceLength", digits); }

    // ---- what the seller types into the counter fields
    // The most digits a ticket number's counter is padded to.
    static constexpr qint64 kMostDigits = 64;
    // The largest counter a number is drawn from.
    static constexpr qint64 kLargestCounter = 9223372036854775807LL;
    // A counter width ("Sequence length") or a last number issued, as typed:
    // "" when it reads as a whole number from 1 to `bound`; the count
    // reader's refusal for anything else written ("12abc", "-1", a number
    // above the bound); `missing` for a blank field or 0.
    static QString typedCountRefusal(const QString& text, qint64 bound, const QString& missing);
    // The seller's message for a ticket setting that is no count: the count
    // reader's refusal, naming the field and the text stored.
    static QString unreadableText(const CountText::Read& read, qint64 bound, const QString& field, const QString& text);
    // The counter of the last simple-mode number issued, or its message
    // (unreadableText) when the stored text is no count.
    std::optional<qint64> readableStartAt(QString* refusal) const;
    // The least width, or its message when the stored text is no count.
    std::optional<qint64> readableSequenceLenght(QString* refusal) const;

    // The main screen's start: every ticket key that is missing takes its
    // registry default, the ticket label's size included (which the printer
    // settings read and write: PrintingSettings::tkLabelSize).
    void seedDefaults();
};
