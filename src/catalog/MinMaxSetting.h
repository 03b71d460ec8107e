#pragma once
#include "catalog/NumberFormatter.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class Settings;

// The view in which the seller sets up the minimum and maximum price rules:
// a simple mode with a fixed minimum and maximum, and an advanced mode with
// one rule per bound (mode, adjustment form, amount, fallback) and an
// example of the resulting formula under each. Both modes carry the
// list-price value. The settings it reads and writes are the contract with
// the main screen, which builds its two rules from the same keys.
class MinMaxSetting : public QWidget {
    Q_OBJECT
public:
    explicit MinMaxSetting(QWidget* parent = nullptr);

    // Removes the combo's items and adds the nine rule modes.
    static void loadMode(QComboBox* comboBox);
    void loadSetting(Settings& defaults);
    // Stores the controls as typed; always true.
    bool saveSetting(Settings& defaults);
    bool isValid() const { return true; }

    // The current adjustment form of a stored form text: an empty form gives
    // "plus $" or "minus $" by the sign of `value` (and is stored under
    // `key`); "$"/"0" and "%"/"1" give "plus"/"minus" with "$" or "%" by the
    // sign; any other form is returned as it is.
    static QString normalizeMode_mode_value_key(Settings& defaults, const QString& mode, float value,
                                                const QString& key);

    // ---- outlets (object names as the members)
    QWidget* customView = nullptr;
    QStackedWidget* tbMode = nullptr;
    QWidget* tbSimple = nullptr;
    QWidget* tbAdvanced = nullptr;
    QRadioButton* optSimple = nullptr;
    QRadioButton* optAdvanced = nullptr;
    QLineEdit* spMinPrice = nullptr;
    QLineEdit* spMaxPrice = nullptr;
    QLineEdit* spListPrice_Simple = nullptr;
    QLineEdit* spListPrice_Advanced = nullptr;
    QComboBox* cboMin = nullptr;
    QComboBox* cboMax = nullptr;
    QComboBox* cboByMin = nullptr;
    QComboBox* cboByMax = nullptr;
    QLineEdit* spMinAmt = nullptr;
    QLineEdit* spMaxAmt = nullptr;
    QLineEdit* cboMinAmt = nullptr;  // kept for the layout; no operation uses it
    QLineEdit* cboMaxAmt = nullptr;  // kept for the layout; no operation uses it
    QLineEdit* spFallBackMin = nullptr;
    QLineEdit* spFallBackMax = nullptr;
    QLabel* lblExampleMin = nullptr;
    QLabel* lblExampleMax = nullptr;
    NumberFormatter formatter;

public slots:
    void optSimpleClicked();
    void optAdvancedClicked();
    void controlExampleMin();
    void controlExampleMax();
    void cboMinChanged() { controlExampleMin(); }
    void cboByMinChanged() { controlExampleMin(); }
    void spMinAmtChanged() { controlExampleMin(); }
    void cboMaxChanged() { controlExampleMax(); }
    void cboBymaxChanged() { controlExampleMax(); }
    void spMaxAmtChanged() { controlExampleMax(); }

private:
    static QString exampleText(const QString& bound, const QString& mode, const QString& form, float amount);
};
