/*
 * Shows the candidate items in a table and hands one back in selected. The first show centres the
 * dialog and fills the table in the order of Products, so a row number is also an index into that
 * list. Use Selected and a double click share one handler, Cancel and reject the other; each sets
 * selected before done ends the dialog.
 */
#include "boxpacking/MultiMatch.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

MultiMatch::MultiMatch(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MultiMatch"));
    setWindowTitle(QStringLiteral("Choose the product"));
    resize(900, 300);
    auto* column = new QVBoxLayout(this);
    tbProducts = new QTableWidget(this);
    tbProducts->setObjectName(QStringLiteral("tbProducts"));
    tbProducts->setColumnCount(7);
    tbProducts->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("SKU"), QStringLiteral("FNSKU"),
                                           QStringLiteral("ASIN"), QStringLiteral("Title"), QStringLiteral("Condition"),
                                           QStringLiteral("Pack group")});
    tbProducts->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbProducts->setSelectionMode(QAbstractItemView::SingleSelection);
    tbProducts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbProducts->verticalHeader()->setDefaultSectionSize(20);
    tbProducts->verticalHeader()->hide();
    column->addWidget(tbProducts);
    auto* buttons = new QHBoxLayout;
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdUseSelected = new QPushButton(QStringLiteral("Use Selected"), this);
    cmdUseSelected->setObjectName(QStringLiteral("cmdUseSelected"));
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdUseSelected);
    column->addLayout(buttons);
    connect(cmdUseSelected, &QPushButton::clicked, this, [this] { cmdUseSelectedClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
    // The first press of the double click has already made the row current and selected, so the
    // handler can read it from the table as it does for the button.
    connect(tbProducts, &QTableWidget::cellDoubleClicked, this, [this] { cmdUseSelectedClick(); });
}

void MultiMatch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event can come more than once. Only the first one centres and fills, so a later
    // change to Products needs its own reloadData call.
    if (!m_loaded) {
        m_loaded = true;
        windowDidLoad();
    }
}

void MultiMatch::windowDidLoad() {
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.width() / 2 - width() / 2, s.height() / 2 - height() / 2);
    }
    reloadData();
}

void MultiMatch::reloadData() {
    tbProducts->setRowCount(int(Products.size()));
    for (int row = 0; row < Products.size(); ++row) {
        // The pointer is used without a check: Products must hold no null entries.
        const ShipmentItem& p = *Products.at(row);
        const QStringList cells = {QString::number(row + 1), p.SKU, p.FNSKU, p.ASIN, p.Name, p.Condition, p.ShipmentId};
        for (int c = 0; c < cells.size(); ++c) tbProducts->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    }
}

void MultiMatch::cmdUseSelectedClick() {
    const int row = tbProducts->currentRow();
    // The current row is -1 when there is none, and it can stay set after its selection is
    // cleared, so both the range and the selection are tested.
    const bool chosen = row >= 0 && row < Products.size() && tbProducts->selectionModel()->isRowSelected(row, {});
    // Without a chosen row nothing happens: the dialog waits for a choice.
    if (!chosen) return;
    selected = Products.at(row);
    done(QDialog::Accepted);
}

void MultiMatch::cmdCancelClick() {
    // Clears a choice left from an earlier run, so a cancelled dialog cannot return it.
    selected.reset();
    done(QDialog::Rejected);
}

// Escape arrives here through QDialog; the override makes it clear selected as the Cancel button
// does.
void MultiMatch::reject() { cmdCancelClick(); }
