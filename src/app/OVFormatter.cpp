#include "app/OVFormatter.h"

bool OVFormatter::isPartialStringValid(QString* partial, QString* error) const {
    Q_UNUSED(error);
    if (!partial) return true;
    if (partial->size() > maxLength) return false;
    const QString upper = partial->toUpper();
    if (upper != *partial) {
        *partial = upper;
        return false;
    }
    return true;
}

QValidator::State OVFormatter::validate(QString& input, int& pos) const {
    Q_UNUSED(pos);
    if (input.size() > maxLength) return Invalid;
    QString proposed = input;
    if (!isPartialStringValid(&proposed, nullptr)) {
        // Upper case can lengthen a text ("ß" becomes "SS").
        if (proposed.size() > maxLength) return Invalid;
        // The upper-case form of a text that fits is what the field takes.
        input = proposed;
    }
    return Acceptable;
}
