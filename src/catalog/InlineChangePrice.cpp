/*
 * Builds a modal price dialog, fills it from whichever of `product` and `product1` is set, and
 * judges the amounts as they are edited. The fields are filled once, on the first show, so the
 * caller must set its pointer before that. Each edit and the OK button lead to testPrice(), which
 * decides whether the amounts agree and updates the sell price and message labels. The object
 * pointed to stays untouched until OK passes that check; Cancel writes nothing to it.
 */
#include "catalog/InlineChangePrice.h"

#include "platform/Modal.h"

#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "catalog/CenterWindow.h"
#include "catalog/OVProductDetails.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit* field(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}
QString moneyText(float value) { return Numbers::fixed(double(value), 2); }
}  // namespace

InlineChangePrice::InlineChangePrice(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InlineChangePrice"));
    setWindowTitle(QStringLiteral("Change Price"));

    m_txtPrice = field(this, "txtPrice");
    m_txtMarkup = field(this, "txtMarkup");
    m_txtMin = field(this, "txtMin");
    m_txtMax = field(this, "txtMax");
    m_txtTotal = new QLabel(this);
    m_txtTotal->setObjectName(QStringLiteral("txtTotal"));
    m_lblMsg = new QLabel(this);
    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    m_lblMsg->setWordWrap(true);
    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Price"), m_txtPrice);
    form->addRow(QStringLiteral("Markup"), m_txtMarkup);
    form->addRow(QStringLiteral("Sell price"), m_txtTotal);
    form->addRow(QStringLiteral("Min price"), m_txtMin);
    form->addRow(QStringLiteral("Max price"), m_txtMax);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdCancel);
    buttons->addWidget(m_cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The sell price lies outside the minimum and maximum price."), this));
    layout->addLayout(form);
    layout->addWidget(m_lblMsg);
    layout->addLayout(buttons);

    // textChanged also fires for setText(), so filling the fields in windowDidLoad() runs the
    // check too; editingFinished comes from Return or from leaving a field.
    for (QLineEdit* edit : {m_txtPrice, m_txtMarkup, m_txtMin, m_txtMax}) {
        connect(edit, &QLineEdit::textChanged, this, &InlineChangePrice::controlTextDidChange);
    }
    connect(m_txtPrice, &QLineEdit::editingFinished, this, &InlineChangePrice::PriceChanged);
    connect(m_txtMarkup, &QLineEdit::editingFinished, this, &InlineChangePrice::MarkupChanged);
    connect(m_txtMin, &QLineEdit::editingFinished, this, &InlineChangePrice::MinChanged);
    connect(m_txtMax, &QLineEdit::editingFinished, this, &InlineChangePrice::MaxChanged);
    connect(m_cmdOK, &QPushButton::clicked, this, &InlineChangePrice::cmdOKClicked);
    connect(m_cmdCancel, &QPushButton::clicked, this, &InlineChangePrice::cmdCancelClick);
    // Return presses the default button whichever button has the focus (a
    // scanner's Return never lands on another one).
    Modal::keepReturnOnDefaultButton(*this);
}

void InlineChangePrice::showEvent(QShowEvent* event) {
    // A dialog can be shown more than once; the flag keeps a later show from overwriting edited
    // amounts.
    if (!m_loaded) windowDidLoad();
    QDialog::showEvent(event);
}

void InlineChangePrice::windowDidLoad() {
    m_loaded = true;
    centerWindowOnScreen(this);
    // `product` wins if both pointers are set. cmdOKClicked() tests them in the same order, so the
    // amounts go back to the object they came from.
    if (product) {
        m_txtPrice->setText(moneyText(product->price));
        m_txtMarkup->setText(moneyText(product->markup));
        m_txtMin->setText(moneyText(product->minprice));
        m_txtMax->setText(moneyText(product->maxprice));
    } else if (product1) {
        // The row already holds texts, so they go in unformatted; one that is not an amount is
        // then reported by testPrice().
        m_txtPrice->setText(product1->priceTotal());
        m_txtMarkup->setText(product1->markup());
        m_txtMin->setText(product1->min());
        m_txtMax->setText(product1->max());
    }
    // The checks set off by setText() saw partly filled fields, and none runs when neither pointer
    // is set; this one judges the final state.
    testPrice();
    m_txtPrice->setFocus();
}

void InlineChangePrice::controlTextDidChange() { testPrice(); }

// True only when all four texts are amounts and price plus markup keeps to the limits, which are
// inclusive. With price 10, markup 2.5, minimum 5 and maximum 12, the sell price 12.5 is refused;
// a maximum of 12.5 accepts it.
bool InlineChangePrice::testPrice() {
    // Every field through the one money reader; a text that is not an amount
    // is never taken as 0.
    bool readable[4] = {true, true, true, true};
    const float price = Utilities::currency2Float(m_txtPrice->text(), &readable[0]);
    const float markup = Utilities::currency2Float(m_txtMarkup->text(), &readable[1]);
    const float lo = Utilities::currency2Float(m_txtMin->text(), &readable[2]);
    const float hi = Utilities::currency2Float(m_txtMax->text(), &readable[3]);
    const float total = price + markup;
    m_txtTotal->setText(moneyText(total));
    // Must keep the order of the readable flags, since one index serves both arrays; the first
    // unreadable field is the one reported.
    const QLineEdit* fields[4] = {m_txtPrice, m_txtMarkup, m_txtMin, m_txtMax};
    for (int i = 0; i < 4; ++i) {
        if (readable[i]) continue;
        m_lblMsg->setText(QStringLiteral("%1 is not an amount").arg(fields[i]->text()));
        return false;
    }
    // A maximum of 0 or below sets no upper limit.
    if (hi > 0 && lo > hi) {
        m_lblMsg->setText(QStringLiteral("Max price %1 must be greater than or equal to Min Price %2")
                              .arg(moneyText(hi), moneyText(lo)));
        return false;
    }
    // A limit counts only when it is above 0: minimum 5 with maximum 0 checks the lower side
    // alone, and with both at 0 any sell price passes.
    if ((lo > total && lo > 0) || (total > hi && hi > 0)) {
        m_lblMsg->setText(
            QStringLiteral("The sell price %1 must be between %2 and %3").arg(moneyText(total), moneyText(lo), moneyText(hi)));
        return false;
    }
    m_lblMsg->setText(QStringLiteral("Prices are valid"));
    return true;
}

void InlineChangePrice::cmdOKClicked() {
    // A failed check leaves the dialog open, with the reason in the message label and nothing
    // written.
    if (!testPrice()) return;
    if (product) {
        product->price = Utilities::currency2Float(m_txtPrice->text());
        product->minprice = Utilities::currency2Float(m_txtMin->text());
        product->maxprice = Utilities::currency2Float(m_txtMax->text());
        product->markup = Utilities::currency2Float(m_txtMarkup->text());
    } else if (product1) {
        // The row keeps the amounts the check accepted, in their stored form.
        product1->setPriceTotal(Utilities::moneyStoredText(Utilities::currency2Float(m_txtPrice->text())));
        product1->setMin(Utilities::moneyStoredText(Utilities::currency2Float(m_txtMin->text())));
        product1->setMax(Utilities::moneyStoredText(Utilities::currency2Float(m_txtMax->text())));
        product1->setMarkup(Utilities::moneyStoredText(Utilities::currency2Float(m_txtMarkup->text())));
    }
    // Set before accept() ends the modal run, so that the caller finds the answer in isOK().
    m_isOK = true;
    accept();
}

void InlineChangePrice::cmdCancelClick() {
    m_isOK = false;
    reject();
}
