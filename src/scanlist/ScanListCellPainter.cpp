#include "scanlist/ScanListCellPainter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

ScanListCellPainter::ScanListCellPainter(QObject* parent) : QStyledItemDelegate(parent) {}

const QStaticText& ScanListCellPainter::laidOut(const QString& text, const QFont& font, int width,
                                                Qt::TextElideMode mode, Qt::LayoutDirection direction,
                                                Qt::Alignment alignment) const {
    const Qt::Alignment horizontal = QStyle::visualAlignment(direction, alignment) & Qt::AlignHorizontal_Mask;
    Key key{text, width, int(mode), int(direction), int(horizontal)};
    auto found = m_texts.constFind(key);
    if (found != m_texts.constEnd()) return *found;
    if (m_texts.size() >= kMaxKeptTexts) m_texts.clear();
    // Elided as the style elides a one-line cell that does not fit.
    QString shown = text;
    if (mode != Qt::ElideNone && QFontMetricsF(font).horizontalAdvance(text) > width) {
        shown = QFontMetrics(font).elidedText(text, mode, width);
    }
    QStaticText laid(shown);
    laid.setTextFormat(Qt::PlainText);
    QTextOption layout;
    layout.setWrapMode(QTextOption::ManualWrap);
    layout.setTextDirection(direction);
    layout.setAlignment(horizontal);
    laid.setTextOption(layout);
    // Aligned across the whole width, as a one-line layout of that width is.
    laid.setTextWidth(width);
    laid.prepare(QTransform(), font);
    return *m_texts.insert(std::move(key), std::move(laid));
}

void ScanListCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool plain = (opt.features & QStyleOptionViewItem::HasDisplay) &&
                       !(opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
                                         QStyleOptionViewItem::WrapText)) &&
                       !(opt.state & (QStyle::State_Editing | QStyle::State_HasFocus)) &&
                       !opt.text.contains(QChar::LineSeparator) &&
                       !opt.text.contains(QLatin1Char('\n'));
    if (!plain) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    // The background and the selection, as the style draws them (the cell
    // holding the focus went the standard way, for its focus frame).
    const QString text = opt.text;
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDisplay;
    // For a cell with neither, the Fusion style lays the cell out only to
    // draw nothing (the row's alternate colour is drawn by the table).
    static const QByteArray fusion = QByteArrayLiteral("QFusionStyle");
    const bool bare = !(opt.state & QStyle::State_Selected) && opt.backgroundBrush.style() == Qt::NoBrush &&
                      fusion == style->metaObject()->className();
    if (!bare) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    if (text.isEmpty()) return;
    // The text: inside the cell's focus-frame margins, aligned as asked, in
    // the colour of the cell's state.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    if (textRect.width() <= 0) return;
    if (m_lineHeight == 0 || opt.font != m_font) {
        m_texts.clear();
        m_font = opt.font;
        m_lineHeight = qRound(QFontMetricsF(m_font).height());
    }
    const QStaticText& laid =
        laidOut(text, opt.font, textRect.width(), opt.textElideMode, opt.direction, opt.displayAlignment);
    // Placed in height as one line of the font is; in width the layout aligns it.
    const QRect line = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment & Qt::AlignVertical_Mask,
                                           QSize(textRect.width(), m_lineHeight), textRect);
    const QPoint at(textRect.left(), line.top());

    QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
    const QPalette::ColorRole role = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;

    painter->save();
    // The text is elided to the cell's width; only a line taller than the
    // row needs the cell's clip.
    if (m_lineHeight > opt.rect.height()) painter->setClipRect(opt.rect);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    painter->drawStaticText(at, laid);
    painter->restore();
}
