#include "printing/LabelView.h"

#include "app/Utilities.h"
#include "printing/LabelLayouts.h"

#include <exception>

LabelView::LabelView(const LabelLayout& layout) : m_layout(layout) {}

std::unique_ptr<LabelView> LabelView::create(const QString& layoutName) {
    const LabelLayout* layout = LabelLayouts::named(layoutName);
    if (!layout) return nullptr;
    return std::make_unique<LabelView>(*layout);
}

const LabelView& LabelView::view() {
    if (!m_loaded) {
        m_loaded = true;
        for (const LabelField& field : m_layout.fields) {
            if (field.kind == LabelField::Kind::Text) m_texts.insert(field.outlet, field.initialText);
        }
        viewDidLoad();
        if (m_loadHook) m_loadHook(*this);
    }
    return *this;
}

void LabelView::viewDidLoad() {
    // Item and box-id layouts fill themselves through initme; a box-content
    // layout fills itself here, once.
    if (m_layout.record == LabelLayout::Record::BoxContent) {
        fill();
    } else {
        initme();
    }
}

void LabelView::initme() {
    if (!m_loaded || m_layout.record == LabelLayout::Record::BoxContent) return;
    fill();
}

void LabelView::fill() {
    switch (m_layout.failures) {
    case LabelLayout::Failures::Reported:
        try {
            fillTexts();
            fillPicture();
        } catch (const std::exception& e) {
            Utilities::LogException_showMsg(e, true);
        }
        break;
    case LabelLayout::Failures::Dropped:
        try {
            fillTexts();
            fillPicture();
        } catch (...) {
            // The label prints with what was filled.
        }
        break;
    case LabelLayout::Failures::Raised:
        fillTexts();
        fillPicture();
        break;
    }
}

void LabelView::fillTexts() {
    for (const LabelBinding& binding : m_layout.texts) {
        if (m_layout.field(binding.outlet)) setText(binding.outlet, sourceText(binding));
    }
}

void LabelView::fillPicture() {
    if (m_layout.pictureOutlet.isEmpty()) return;
    // The picture of the record before must never stay on this one.
    setPicture(m_layout.pictureOutlet, Picture());
    const Barcode::Result symbol = Barcode::encode(m_layout.symbology, m_barcodedata.barcode, m_layout.matrix);
    if (symbol.noBitmap) {
        Utilities::ShowMessage_title_isError(m_layout.noBitmapMessage, QStringLiteral("Error"), true);
        return;
    }
    if (!symbol.ok()) {
        if (!symbol.error.isEmpty()) Utilities::LogError_showMsg(symbol.error, true);
        return;
    }
    setPicture(m_layout.pictureOutlet, Picture{symbol.matrix, m_layout.picture});
}

QString LabelView::sourceText(const LabelBinding& binding) const {
    using Source = LabelBinding::Source;
    switch (binding.source) {
    case Source::Name:
        return m_barcodedata.name;
    case Source::Condition:
        return m_barcodedata.condition;
    case Source::Barcode:
        return m_barcodedata.barcode;
    case Source::Warehouse:
        return m_barcodedata.warehouse;
    case Source::BoxNo:
        return m_barcodedata.boxno;
    case Source::Location:
        return m_barcodedata.location;
    case Source::Units:
        return m_barcodedata.units;
    case Source::UnitsCaptioned:
        return QStringLiteral("Units: ") + m_barcodedata.units;
    case Source::ShipmentId:
        return m_barcodedata.shipmentid;
    case Source::BoxId:
        return m_boxid;
    case Source::Fixed:
        return binding.text;
    }
    return QString();
}

void LabelView::setText(const QString& outlet, const QString& text) {
    if (m_loaded) m_texts.insert(outlet, text);
}

void LabelView::setPicture(const QString& outlet, const Picture& picture) {
    if (!m_loaded) return;
    if (picture.isNull()) {
        m_pictures.remove(outlet);
    } else {
        m_pictures.insert(outlet, picture);
    }
}
