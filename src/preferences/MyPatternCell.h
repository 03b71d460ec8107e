#pragma once
#include "preferences/SKuPatternData.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

// The view of one pattern row: the token combo box, the value field (shown
// for TEXT and SEQUENCE only) and the add and remove buttons. Edits go
// straight into the row's record and post "PatternChanged".
class MyPatternCell : public QWidget {
    Q_OBJECT
public:
    explicit MyPatternCell(const QStringList& tokens, QWidget* parent = nullptr);

    QComboBox* cboPattern = nullptr;
    QLineEdit* txtPatternValue = nullptr;
    QPushButton* cmdAddPattern = nullptr;
    QPushButton* cmdRemovePattern = nullptr;

    void setObjectValue(SKuPatternRef row);
    SKuPatternRef objectValue() const { return m_row; }

    static bool hasValue(const QString& token);

    void comboBoxSelectionDidChange();
    void controlTextDidChange();

signals:
    void addClicked(QWidget* sender);
    void removeClicked(QWidget* sender);

private:
    void showValueField();

    SKuPatternRef m_row;
    bool m_filling = false;
};
