#pragma once
#include "app/BarcodeData.h"
#include "printing/LabelLayout.h"

#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

// The controller of one label: a layout, the record it shows, and what its
// fields hold. One view serves one print job; the printers set each record in
// turn, call initme() and draw the view (LabelRenderer).
//
// The view is loaded on first access (view()): its fields then hold the
// layout description's own texts, and viewDidLoad() fills them from the
// record (initme(), or the one fill of the box-content layouts). Before that
// initme() changes nothing and asks no encoder. Each initme() replaces every
// text the layout sets and empties the barcode picture before it asks the
// encoder for the record's symbol, so a label never carries the picture of an
// earlier record: a record whose symbol cannot be made prints without one.
//
// Failures of the encoder are logged and shown as the layouts' printers
// expect (Utilities::LogError_showMsg); a symbol without a bitmap shows the
// layout's "Cannot create label" message. GUI thread only.
class LabelView {
public:
    // A barcode picture: the encoder's matrix wrapped at a nominal size.
    struct Picture {
        QImage matrix;
        QSizeF size;
        bool isNull() const { return matrix.isNull(); }
    };

    explicit LabelView(const LabelLayout& layout);
    // The view of the layout of that name; null for a name no layout has.
    static std::unique_ptr<LabelView> create(const QString& layoutName);

    const LabelLayout& layout() const { return m_layout; }
    QString name() const { return m_layout.name; }

    // The record (item and box-content layouts). Setting it on a loaded
    // box-content view changes nothing that view shows.
    const BarcodeData& barcodedata() const { return m_barcodedata; }
    void setBarcodedata(const BarcodeData& record) { m_barcodedata = record; }
    // The box-id text (box-id layouts).
    const QString& boxid() const { return m_boxid; }
    void setBoxid(const QString& boxid) { m_boxid = boxid; }

    void initme();
    // Code of a layout that fills its view itself (the ticket labels): run
    // once, right after the view has loaded and the layout's own fill ran.
    using LoadHook = std::function<void(LabelView&)>;
    void setViewDidLoadHook(LoadHook hook) { m_loadHook = std::move(hook); }

    // Loads the view when it is not loaded yet (which fills it), and answers it.
    const LabelView& view();
    bool isViewLoaded() const { return m_loaded; }

    // What a field shows: its text, or its picture (null when it has none).
    QString text(const QString& outlet) const { return m_texts.value(outlet); }
    Picture picture(const QString& outlet) const { return m_pictures.value(outlet); }
    // The fields' own setters, as a layout's code uses them.
    void setText(const QString& outlet, const QString& text);
    void setPicture(const QString& outlet, const Picture& picture);

private:
    void viewDidLoad();
    void fill();
    void fillTexts();
    void fillPicture();
    QString sourceText(const LabelBinding& binding) const;

    const LabelLayout& m_layout;
    BarcodeData m_barcodedata;
    QString m_boxid;
    LoadHook m_loadHook;
    bool m_loaded = false;
    QHash<QString, QString> m_texts;
    QHash<QString, Picture> m_pictures;
};
