/*
 * Keeps the ticket settings as text and reads two of them, the last counter and the least width,
 * as bounded counts. The optional-returning readers build on the count readers, so a caller gets
 * either a number or a message quoting the stored text. Text being typed has its own check with
 * the same count reader.
 */
#include "mftickets/MFTicketSettings.h"

#include "app/SettingsRegistry.h"

bool MFTicketSettings::setStartAt(qint64 counter) {
    writeText("TKStartAt", QString::asprintf("%lld", static_cast<long long>(counter)));
    return sync();
}

void MFTicketSettings::seedDefaults() {
    for (const char* key : {"MF_UseMFTicket", "TKIsPrintPreview", "TKIsAutoPrint", "TKPrefix", "TKStartAt",
                            "TKSequenceLength", SettingKeys::TKLabelSize}) {
        seed(key, false);
    }
}

QString MFTicketSettings::typedCountRefusal(const QString& text, qint64 bound, const QString& missing) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return missing;
    const CountText::Read read = CountText::read(trimmed, bound);
    if (!read.ok()) return CountText::refusalText(read, bound);
    // With bound 64, "7" returns an empty string, while "0" reads as a count but returns
    // `missing`.
    return read.value > 0 ? QString() : missing;
}

CountText::Read MFTicketSettings::sequenceLenght() const {
    const QString text = textOrDefault("MF_SequenceLenght");
    // Blank text is read as "0" so that it counts as readable; ticketNumberWidth then raises it to
    // 1.
    if (text.trimmed().isEmpty()) return CountText::read(u"0", kMostDigits);
    return CountText::read(text, kMostDigits);
}

CountText::Read MFTicketSettings::startAt() const {
    return CountText::read(textOrDefault("TKStartAt"), kLargestCounter);
}

QString MFTicketSettings::unreadableText(const CountText::Read& read, qint64 bound, const QString& field,
                                         const QString& text) {
    // One arg call fills all three places in a single pass, so a "%1" inside the stored text stays
    // literal.
    return QStringLiteral("%1 (%2 holds \u201C%3\u201D)").arg(CountText::refusalText(read, bound), field, text);
}

std::optional<qint64> MFTicketSettings::readableStartAt(QString* refusal) const {
    const CountText::Read read = startAt();
    if (read.ok()) return read.value;
    // `refusal` may be null, and is left untouched on success.
    if (refusal) {
        *refusal = unreadableText(read, kLargestCounter, QStringLiteral("Settings -> Tickets -> Simple: Last number issued"),
                                  startAtText());
    }
    return std::nullopt;
}

std::optional<qint64> MFTicketSettings::readableSequenceLenght(QString* refusal) const {
    const CountText::Read read = sequenceLenght();
    if (read.ok()) return read.value;
    if (refusal) {
        *refusal = unreadableText(read, kMostDigits, QStringLiteral("Settings -> Tickets: Ticket number digits"),
                                  sequenceLenghtText());
    }
    // No value, unlike 0, stops drawTicketNumber before the counter moves.
    return std::nullopt;
}
