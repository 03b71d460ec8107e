#pragma once
#include "catalog/NumberFormatter.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

// An amount field with a "by" combo ("plus $", "minus $", "plus %",
// "minus %") that shows only while the amount is an offset from a market
// price (dynamic); otherwise the amount is a fixed price.
class ctrPriceItem : public QWidget {
    Q_OBJECT
public:
    explicit ctrPriceItem(QWidget* parent = nullptr);

    QWidget* customView() const { return m_customView; }
    QLineEdit* spPrice() const { return m_spPrice; }
    QComboBox* cboBy() const { return m_cboBy; }
    const NumberFormatter& formatter() const { return m_formatter; }

    bool isDynamic() const { return m_isDynamic; }
    // Shows the "by" combo when dynamic and hides it otherwise.
    void setIsDynamic(bool dynamic);

    // The amount; negated when dynamic and the "by" choice does not start with "plus".
    float getValue() const;
    QString getBy() const;
    // The `by` of a price rule: 0 (amount) unless dynamic with a "by" text
    // without "$", which gives 1 (percent).
    qint64 getEncodedBy() const;
    // 1 when dynamic with a "by" text holding "%", else 0.
    qint64 getAdjustMode() const;
    // Shows a stored rule: an empty by text means "$"; "$" and "%" alone
    // read as "plus $" and "plus %".
    void setValue_v(const QString& by, float value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();

    QWidget* m_customView = nullptr;
    QLineEdit* m_spPrice = nullptr;
    QComboBox* m_cboBy = nullptr;
    NumberFormatter m_formatter;
    bool m_isDynamic = false;
};
