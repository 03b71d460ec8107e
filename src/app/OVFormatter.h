#pragma once
#include <QValidator>

#include <limits>

// A text-field formatter that keeps the field's text in upper case and no
// longer than a maximum number of characters. As a validator of a
// QLineEdit it is asked on every keystroke and paste: a text that is too
// long is refused whole (the field keeps its previous text), and a text
// with lower-case letters is replaced by its upper-case form.
class OVFormatter : public QValidator {
    Q_OBJECT
public:
    explicit OVFormatter(QObject* parent = nullptr) : QValidator(parent) {}

    void setMaximumLength(qint32 n) { maxLength = n; }
    qint32 maximumLength() const { return maxLength; }

    // The value handled is the field's text itself.
    static QString stringForObjectValue(const QString& value) { return value; }
    static bool getObjectValue_forString_errorDescription(QString* value, const QString& text, QString* error) {
        Q_UNUSED(error);
        if (value) *value = text;
        return true;
    }

    // The edit check: false refuses the change as proposed. A text of more
    // than maxLength characters (UTF-16 code units) is refused and left as it
    // is; a text that differs from its upper-case form is replaced by that
    // form in *partial and refused as typed. The error text is left unset.
    bool isPartialStringValid(QString* partial, QString* error) const;

    State validate(QString& input, int& pos) const override;

    qint32 maxLength = std::numeric_limits<qint32>::max();
};
