#include "catalog/ctrPriceItem.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
constexpr int kByWidth = 92;
constexpr int kGap = 2;
}  // namespace

ctrPriceItem::ctrPriceItem(QWidget* parent) : QWidget(parent) {
    m_customView = new QWidget(this);
    m_customView->setObjectName(QStringLiteral("customView"));
    m_cboBy = new QComboBox(m_customView);
    m_cboBy->setObjectName(QStringLiteral("cboBy"));
    m_cboBy->setEditable(true);
    m_cboBy->addItems({QStringLiteral("plus $"), QStringLiteral("minus $"), QStringLiteral("plus %"),
                       QStringLiteral("minus %")});
    m_cboBy->setCurrentIndex(0);
    m_cboBy->setVisible(false);
    m_spPrice = new QLineEdit(m_customView);
    m_spPrice->setObjectName(QStringLiteral("spPrice"));
    setMinimumHeight(m_spPrice->sizeHint().height());
    layoutControls();
}

void ctrPriceItem::setIsDynamic(bool dynamic) {
    if (dynamic == m_isDynamic) return;
    m_isDynamic = dynamic;
    m_cboBy->setVisible(dynamic);
    layoutControls();
}

void ctrPriceItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void ctrPriceItem::layoutControls() {
    m_customView->setGeometry(rect());
    const int h = height();
    if (m_isDynamic) {
        m_cboBy->setGeometry(0, 0, kByWidth, h);
        m_spPrice->setGeometry(kByWidth + kGap, 0, qMax(0, width() - kByWidth - kGap), h);
    } else {
        m_spPrice->setGeometry(0, 0, width(), h);
    }
}

float ctrPriceItem::getValue() const {
    const float amount = float(m_formatter.numberFromString(m_spPrice->text()));
    if (m_isDynamic && !getBy().startsWith(QLatin1StringView("plus"))) return -amount;
    return amount;
}

QString ctrPriceItem::getBy() const { return m_cboBy->currentText(); }

qint64 ctrPriceItem::getEncodedBy() const {
    if (!m_isDynamic) return 0;
    return getBy().contains(QLatin1Char('$')) ? 0 : 1;
}

qint64 ctrPriceItem::getAdjustMode() const {
    if (!m_isDynamic) return 0;
    return getBy().contains(QLatin1Char('%')) ? 1 : 0;
}

void ctrPriceItem::setValue_v(const QString& by, float value) {
    QString text = by.isEmpty() ? QStringLiteral("$") : by;
    text = Utilities::TrimString(text);
    if (text == QLatin1StringView("$")) {
        text = QStringLiteral("plus $");
    } else if (text == QLatin1StringView("%")) {
        text = QStringLiteral("plus %");
    }
    m_cboBy->setEditText(text);
    m_spPrice->setText(Numbers::plainDecimal(value));
}
