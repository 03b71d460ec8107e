#include "preferences/MyPatternCell.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

MyPatternCell::MyPatternCell(const QStringList& tokens, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MyPatternCell"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 1, 4, 1);
    layout->setSpacing(4);

    cboPattern = new QComboBox(this);
    cboPattern->setObjectName(QStringLiteral("cboPattern"));
    cboPattern->addItems(tokens);
    cboPattern->setMaxVisibleItems(tokens.size());
    cboPattern->setMinimumWidth(150);
    txtPatternValue = new QLineEdit(this);
    txtPatternValue->setObjectName(QStringLiteral("txtPatternValue"));
    cmdAddPattern = new QPushButton(QStringLiteral("+"), this);
    cmdAddPattern->setObjectName(QStringLiteral("cmdAddPattern"));
    cmdAddPattern->setToolTip(tr("Add a part below this one"));
    cmdAddPattern->setFixedWidth(28);
    cmdRemovePattern = new QPushButton(QStringLiteral("\u2212"), this);
    cmdRemovePattern->setObjectName(QStringLiteral("cmdRemovePattern"));
    cmdRemovePattern->setToolTip(tr("Remove this part"));
    cmdRemovePattern->setFixedWidth(28);

    cmdAddPattern->setAutoDefault(false);
    cmdRemovePattern->setAutoDefault(false);
    layout->addWidget(cboPattern);
    layout->addWidget(txtPatternValue, 1);
    layout->addStretch(0);
    layout->addWidget(cmdAddPattern);
    layout->addWidget(cmdRemovePattern);

    connect(cboPattern, &QComboBox::currentIndexChanged, this, [this] { comboBoxSelectionDidChange(); });
    connect(txtPatternValue, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    connect(cmdAddPattern, &QPushButton::clicked, this, [this] { emit addClicked(cmdAddPattern); });
    connect(cmdRemovePattern, &QPushButton::clicked, this, [this] { emit removeClicked(cmdRemovePattern); });
}

bool MyPatternCell::hasValue(const QString& token) {
    return token == QLatin1String("TEXT") || token == QLatin1String("SEQUENCE");
}

void MyPatternCell::setObjectValue(SKuPatternRef row) {
    m_row = std::move(row);
    m_filling = true;
    const QString token = m_row ? m_row->pattern : QString();
    // A stored token the list does not offer is still shown as it is.
    if (!token.isEmpty() && cboPattern->findText(token) < 0) cboPattern->addItem(token);
    cboPattern->setCurrentIndex(cboPattern->findText(token));
    txtPatternValue->setText(m_row ? m_row->patternValue : QString());
    m_filling = false;
    showValueField();
}

void MyPatternCell::showValueField() { txtPatternValue->setVisible(m_row && hasValue(m_row->pattern)); }

void MyPatternCell::comboBoxSelectionDidChange() {
    if (m_filling || !m_row) return;
    m_row->pattern = cboPattern->currentText();
    showValueField();
    update();
    PatternChangedNotification::post();
}

void MyPatternCell::controlTextDidChange() {
    if (m_filling || !m_row) return;
    m_row->patternValue = txtPatternValue->text();
    PatternChangedNotification::post();
}
