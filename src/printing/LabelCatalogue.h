#pragma once
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class LabelList;
class LabelView;
class QComboBox;
class QWidget;

// One row of a label catalogue: the size names that select it, the layout it
// prints with, the page in points (as the label is read), the orientation
// (0 portrait, 1 landscape) and the paper flag (whether a job sets the paper
// and orientation or leaves them to the printer).
struct LabelSize {
    QStringList names;
    QString layout;
    QSizeF page;
    int orientation = 0;
    bool paperFlag = true;
};

// A catalogue of label sizes and the print run the label printers share.
// Size names match character for character (letter case and the fraction
// characters count); rows are tried in order and the first match wins.
class LabelCatalogue {
public:
    explicit LabelCatalogue(std::vector<LabelSize> rows);

    const std::vector<LabelSize>& rows() const { return m_rows; }
    const LabelSize* match(const QString& sizeName) const;

    // Empties the combo box, adds `names` in order, shows them all without
    // scrolling and selects nothing.
    static void fillComboBox(QComboBox* comboBox, const QStringList& names);

    // Prints `count` labels of the size `sizeName` on `printerName`:
    //   1. the printer is looked up first ("PrinterNotFound" when it is not
    //      installed, also when the size is unknown);
    //   2. a size that matches no row shows "Invalid Label Type" / "Invalid";
    //   3. a job of more than kAskAbove labels asks (confirmCount) before any
    //      label is made, unless the seller already confirmed at least
    //      `count` labels in the caller's own question (`confirmed`); a
    //      preview (of the first label alone) never asks; NO prints nothing;
    //   4. one view of the row's layout serves every label: `fill(view, i)`
    //      gives it label i (and calls initme) just before it is drawn;
    //   5. with preview the first label goes through the print dialog and the
    //      others are not printed; without, every label is a page of one PDF
    //      sent as one job, drawn and handed over in slices that let the
    //      windows have their turns. No labels print nothing.
    // Any failure on the way is logged and shown; none reaches the caller.
    void print(bool preview, const QString& sizeName, const QString& printerName, qint64 count,
               const std::function<void(LabelView& view, qint64 index)>& fill, QWidget* window,
               qint64 confirmed = 0) const;
    // As print(), one label per entry of `labels`: each record set on the
    // view (setBarcodedata, then initme) as its label is drawn.
    void printLabels(bool preview, const QString& sizeName, const QString& printerName, const LabelList& labels,
                     QWidget* window, qint64 confirmed = 0) const;

    // The question of a label job of many labels: above kAskAbove labels
    // (and more than the `confirmed` the seller already agreed to) asks
    // "Print <count> labels?" (YES/NO, "Print Confirm", a warning). Answers
    // whether to go on: true without a question, or for YES.
    static bool confirmCount(qint64 count, qint64 confirmed = 0);
    static constexpr qint64 kAskAbove = 1000;

private:
    std::vector<LabelSize> m_rows;
};
