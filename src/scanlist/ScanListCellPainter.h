#pragma once
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

// The scan-list grid's cells. They look as the standard item delegate draws
// them, but a plain one-line text is laid out once and kept (elided to the
// width it is drawn at), so a repaint of the grid (the busy state disables
// and enables it around every scan) no longer lays out every visible cell's
// text again. Cells with an icon, a check box, wrapped or multi-line text,
// and cells being edited are drawn by the standard delegate. Editing is the
// standard delegate's.
class ScanListCellPainter : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ScanListCellPainter(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // At most this many laid-out texts are kept; the store starts over when full.
    static constexpr qsizetype kMaxKeptTexts = 2048;
    qsizetype keptTexts() const { return m_texts.size(); }

private:
    struct Key {
        QString text;
        int width = 0;
        int elideMode = 0;
        int direction = 0;
        int alignment = 0;
        friend bool operator==(const Key& a, const Key& b) {
            return a.width == b.width && a.elideMode == b.elideMode && a.direction == b.direction &&
                   a.alignment == b.alignment && a.text == b.text;
        }
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.text, key.width, key.elideMode, key.direction, key.alignment);
        }
    };
    const QStaticText& laidOut(const QString& text, const QFont& font, int width, Qt::TextElideMode mode,
                               Qt::LayoutDirection direction, Qt::Alignment alignment) const;

    // The texts kept were laid out in this font; another font starts the store over.
    mutable QFont m_font;
    mutable int m_lineHeight = 0;
    mutable QHash<Key, QStaticText> m_texts;
};
