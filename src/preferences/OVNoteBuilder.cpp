#include "preferences/OVNoteBuilder.h"

#include "platform/CountText.h"

#include "app/AppDelegate.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "platform/Modal.h"
#include "preferences/NoteColumnGeometry.h"
#include "preferences/OVEditNote.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The window as it is drawn before any re-layout (detailed mode keeps it).
constexpr int kBuilderWidth = 1000;
constexpr int kBuilderHeight = 730;
constexpr int kFileColumnLeftX = 230;
constexpr int kFileColumnRightX = 615;
constexpr int kFileColumnWidth = 375;
constexpr int kColumnHeight = 165;
constexpr int kColumnTops[] = {64, 249, 434};  // rows of columns 1-2, 3-4, 5-6
constexpr int kEditButtonSize = 15;

// The colour of a chosen condition and of a chosen snippet.
const QColor kChosenBackground(0x1f, 0x6f, 0xd1);

struct ConditionButton {
    const char* outlet;
    const char* name;
    bool followsConditionList;
};
constexpr ConditionButton kConditionButtons[] = {
    {"cmdNew", "New", true},
    {"cmdUsedLinkNew", "UsedLikeNew", true},
    {"cmdUsedVeryGood", "UsedVeryGood", true},
    {"cmdUsedGood", "UsedGood", true},
    {"cmdUsedAcceptable", "UsedAcceptable", true},
    {"cmdReburbished", "Refurbished", false},
    {"cmdCollectiveLikeNew", "CollectibleLikeNew", true},
    {"cmdCollectiveVeryGood", "CollectibleVeryGood", true},
    {"cmdCollectiveGood", "CollectibleGood", true},
    {"cmdCollectiveAcceptable", "CollectibleAcceptable", true},
};

QString noteButtonStyle() {
    return QStringLiteral(
               "QPushButton { border: 1px solid gray; border-radius: 2px; padding: 2px 6px; background: palette(base); }"
               "QPushButton:checked, QPushButton:pressed { background: %1; color: white; }")
        .arg(kChosenBackground.name());
}

StoreContext* builderContext() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

void showStoreError(const StoreError& error) {
    const QString description = error.toString();
    Utilities::LogError_showMsg(&description, true);
}

// A button title shows "&" as itself, not as a shortcut mark.
QString noteButtonText(const QString& title) {
    QString text = title;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

OVNoteBuilder::OVNoteBuilder(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVNoteBuilder"));
    setWindowTitle(tr("Build Condition Note"));
    buildWindow();
}

OVNoteBuilder::~OVNoteBuilder() = default;

const QStringList& OVNoteBuilder::conditionNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const ConditionButton& b : kConditionButtons) list << QLatin1String(b.name);
        return list;
    }();
    return names;
}

void OVNoteBuilder::buildWindow() {
    resize(kBuilderWidth, kBuilderHeight);

    lblCategoryLabel = new QLabel(tr("Category:"), this);
    lblCategoryLabel->setObjectName(QStringLiteral("lblCategoryLabel"));
    lblCategoryLabel->setGeometry(kFileColumnLeftX, 15, 70, 24);
    cboCategory = new QComboBox(this);
    cboCategory->setObjectName(QStringLiteral("cboCategory"));
    cboCategory->setProperty("identifier", QStringLiteral("cboCategory"));
    cboCategory->setEditable(true);
    cboCategory->setInsertPolicy(QComboBox::NoInsert);
    cboCategory->setGeometry(kFileColumnLeftX + 75, 12, 320, 28);

    lstList = new QScrollArea(this);
    lstList->setObjectName(QStringLiteral("lstList"));
    lstList->setGeometry(10, 64, 205, kColumnTops[2] + kColumnHeight - 64);
    auto* hint = new QLabel(tr("Choose the item's condition below, then click the snippets that describe it. "
                               "Each click adds a snippet to the note, a second click takes it out again."));
    hint->setWordWrap(true);
    hint->setMargin(8);
    hint->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lstList->setWidget(hint);
    lstList->setWidgetResizable(true);

    for (int i = 0; i < kColumns; ++i) {
        const int top = kColumnTops[i / 2];
        const int x = i % 2 == 0 ? kFileColumnLeftX : kFileColumnRightX;
        auto* view = new QScrollArea(this);
        view->setObjectName(QStringLiteral("view%1").arg(i + 1));
        view->setGeometry(x, top, kFileColumnWidth, kColumnHeight);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setWidgetResizable(false);
        m_views[size_t(i)] = view;

        auto* edit = new QPushButton(QStringLiteral("\u270E"), this);
        edit->setObjectName(QStringLiteral("cmdBtt%1").arg(i + 1));
        edit->setToolTip(tr("Edit the snippets of this column"));
        edit->setFlat(true);
        edit->setGeometry(NoteColumnGeometry::editButtonX(x, kFileColumnWidth), top - kEditButtonSize - 3, kEditButtonSize, kEditButtonSize + 2);
        m_editButtons[size_t(i)] = edit;
    }
    connect(m_editButtons[0], &QPushButton::clicked, this, &OVNoteBuilder::cmdEdit1Client);
    connect(m_editButtons[1], &QPushButton::clicked, this, &OVNoteBuilder::cmdEdit2Click);
    connect(m_editButtons[2], &QPushButton::clicked, this, &OVNoteBuilder::cmdEdit3Click);
    connect(m_editButtons[3], &QPushButton::clicked, this, &OVNoteBuilder::cmdEdit4Click);
    connect(m_editButtons[4], &QPushButton::clicked, this, &OVNoteBuilder::cmdEdit5Click);
    connect(m_editButtons[5], &QPushButton::clicked, this, &OVNoteBuilder::cmdEdit6Click);

    // The condition buttons, two rows of five.
    const int conditionTop = kColumnTops[2] + kColumnHeight + 14;
    int index = 0;
    for (const ConditionButton& b : kConditionButtons) {
        auto* button = new QPushButton(QLatin1String(b.name), this);
        button->setObjectName(QLatin1String(b.outlet));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setStyleSheet(noteButtonStyle());
        button->setGeometry(10 + (index % 5) * 155, conditionTop + (index / 5) * 34, 150, 30);
        connect(button, &QPushButton::clicked, this, [this, button] { cmdConditionClick(button); });
        m_conditionButtons << button;
        ++index;
    }

    auto* quantityLabel = new QLabel(tr("Quantity:"), this);
    quantityLabel->setGeometry(800, conditionTop + 2, 65, 26);
    txtQuantity = new QLineEdit(this);
    txtQuantity->setObjectName(QStringLiteral("txtQuantity"));
    txtQuantity->setGeometry(870, conditionTop, 60, 28);

    const int bottom = kBuilderHeight - 40;
    cmdFinush = new QPushButton(tr("Finish"), this);
    cmdFinush->setObjectName(QStringLiteral("cmdFinush"));
    cmdFinush->setGeometry(755, bottom, 75, 30);
    cmdReset = new QPushButton(tr("Reset"), this);
    cmdReset->setObjectName(QStringLiteral("cmdReset"));
    cmdReset->setGeometry(835, bottom, 75, 30);
    cmdClose = new QPushButton(tr("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(915, bottom, 75, 30);
    txtFinaltext = new QLineEdit(this);
    txtFinaltext->setObjectName(QStringLiteral("txtFinaltext"));
    txtFinaltext->setGeometry(kFileColumnLeftX, bottom + 1, cmdFinush->x() - 20 - kFileColumnLeftX + 10, 28);
    txtFinaltext->setPlaceholderText(tr("The condition note"));

    for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
    connect(cmdFinush, &QPushButton::clicked, this, &OVNoteBuilder::cmdFinishClick);
    connect(cmdReset, &QPushButton::clicked, this, &OVNoteBuilder::cmdResetClick);
    connect(cmdClose, &QPushButton::clicked, this, &OVNoteBuilder::cmdCloseClick);
}

QScrollArea* OVNoteBuilder::column(int index) const {
    return index >= 1 && index <= kColumns ? m_views[size_t(index - 1)] : nullptr;
}

QList<QPushButton*> OVNoteBuilder::conditionButtons() const { return m_conditionButtons; }

// ---------------------------------------------------------------- life cycle

void OVNoteBuilder::windowDidLoad() {
    if (m_loaded) return;
    m_loaded = true;

    // Centred on the whole screen that holds the window; not resizable.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QSize full = screen->size();
        move(full.width() / 2 - width() / 2, full.height() / 2 - height() / 2);
    }
    SelectedNotes.clear();
    setFixedSize(size());

    loadCateory();
    connect(cboCategory, &QComboBox::currentIndexChanged, this, [this] { comboBoxSelectionDidChange(); });

    if (!SelectedCondition.isEmpty()) selectCondition(SelectedCondition);

    if (!FromDetailedScreen) {
        lstList->hide();
        constexpr int margin = 10;
        constexpr int gap = 10;
        const NoteColumnGeometry::Columns columns = NoteColumnGeometry::mainScreenColumns(width(), margin, gap);
        for (int i = 0; i < kColumns; ++i) {
            QScrollArea* view = m_views[size_t(i)];
            const int x = i % 2 == 0 ? columns.leftX : columns.rightX;
            view->setGeometry(x, view->y(), columns.width, view->height());
            QPushButton* edit = m_editButtons[size_t(i)];
            edit->move(NoteColumnGeometry::editButtonX(x, columns.width), edit->y());
        }
        txtFinaltext->setGeometry(margin, txtFinaltext->y(), cmdFinush->x() - 20, txtFinaltext->height());
        lblCategoryLabel->move(margin, lblCategoryLabel->y());
        cboCategory->move(margin + lblCategoryLabel->width() + 5, cboCategory->y());
    }

    txtQuantity->setText(QStringLiteral("1"));

    if (!cboCategory->currentText().isEmpty()) {
        const qint32 catId = getCatIdByName(cboCategory->currentText());
        if (catId > 0) loadNoteByCategory(catId);
    }
    loadSelectedConditions();
}

void OVNoteBuilder::showWindow() {
    windowDidLoad();
    // A window becomes modal when it is shown: the detailed opener's modal
    // run that follows would otherwise leave it blocked by the window below.
    if (!isVisible()) setWindowModality(FromDetailedScreen ? Qt::ApplicationModal : Qt::NonModal);
    // Floating above the main screen; changing the flag would hide a shown window.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == FromDetailedScreen)
        setWindowFlag(Qt::WindowStaysOnTopHint, !FromDetailedScreen);
    show();
    raise();
    activateWindow();
    if (!SelectedCondition.isEmpty()) selectCondition(SelectedCondition);
}

void OVNoteBuilder::Reset() {
    SelectedNotes.clear();
    txtFinaltext->setText(QString());
    for (int c = 1; c <= kColumns; ++c) resetBtts(c);
}

void OVNoteBuilder::cmdResetClick() { Reset(); }

void OVNoteBuilder::cmdFinishClick() {
    if (FromDetailedScreen) {
        // The units to list are a count: a text that is none is refused with
        // its reason and the window stays open.
        const std::optional<qint64> quantity = CountText::typed(txtQuantity->text(), CountText::kLargestCount);
        if (!quantity) {
            txtQuantity->setFocus();
            txtQuantity->selectAll();
            return;
        }
        FormClosedOK = true;
        SelectedNote = txtFinaltext->text();
        SelectedQuantity = qint32(*quantity);
        QDialog::done(QDialog::Accepted);
        return;
    }
    if (mMainScreen) mMainScreen(txtFinaltext->text());
}

void OVNoteBuilder::cmdCloseClick() {
    if (FromDetailedScreen) FormClosedOK = false;
    QDialog::done(QDialog::Rejected);
}

void OVNoteBuilder::reject() { cmdCloseClick(); }

// ---------------------------------------------------------------- categories

void OVNoteBuilder::loadCateory() {
    const QSignalBlocker blocker(cboCategory);
    cboCategory->clear();
    cboCategory->setMaxVisibleItems(24);
    StoreContext* context = builderContext();
    if (!context) return;
    StoreError error;
    const QList<Category*> categories =
        context->fetchObjects<Category>(FetchRequest().sortedBy(QStringLiteral("name")), &error);
    if (!error.isNull()) {
        showStoreError(error);
        return;
    }
    int selected = -1;
    for (Category* category : categories) {
        cboCategory->addItem(category->name());
        if (category->id() == kDefaultCategoryId) selected = cboCategory->count() - 1;
    }
    cboCategory->setCurrentIndex(selected);
}

qint32 OVNoteBuilder::getCatIdByName(const QString& name) {
    try {
        StoreContext* context = builderContext();
        if (!context) return 0;
        StoreError error;
        const QList<Category*> found = context->fetchObjects<Category>(
            FetchRequest().where(Predicate::equal(QStringLiteral("name"), name)), &error);
        if (!error.isNull()) {
            showStoreError(error);
            return 0;
        }
        return found.isEmpty() ? 0 : qint32(found.first()->id());
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
        return 0;
    }
}

void OVNoteBuilder::comboBoxSelectionDidChange() {
    const int index = cboCategory->currentIndex();
    if (index < 0) return;
    const qint32 catId = getCatIdByName(cboCategory->itemText(index));
    if (catId > 0) loadNoteByCategory(catId);
}

// ---------------------------------------------------------------- columns

void OVNoteBuilder::loadNoteByCategory(qint32 catId) {
    for (int c = 1; c <= kColumns; ++c) LoadData_catId(c, catId);
}

void OVNoteBuilder::LoadData_catId(int columnIndex, qint32 catId) {
    QScrollArea* view = column(columnIndex);
    if (!view) return;
    try {
        delete view->takeWidget();

        StoreContext* context = builderContext();
        if (!context) return;
        StoreError error;
        const QList<StoreObject*> rows =
            context->fetch(FetchRequest(QStringLiteral("Note%1").arg(columnIndex))
                               .where(Predicate::equal(QStringLiteral("catid"), catId))
                               .sortedBy(QStringLiteral("ord")),
                           &error);
        if (!error.isNull()) {
            showStoreError(error);
            return;
        }
        QStringList names;
        for (StoreObject* row : rows) names << row->value(QStringLiteral("name")).toString();

        const QSize content = view->maximumViewportSize();
        const NoteColumnGeometry::Document doc = NoteColumnGeometry::document(names, content.width(), content.height());
        auto* documentView = new QWidget;
        documentView->setObjectName(QStringLiteral("documentView"));
        documentView->resize(doc.width, doc.height);
        const QString style = noteButtonStyle();
        for (const NoteColumnGeometry::Document::Button& b : doc.buttons) {
            auto* button = new QPushButton(noteButtonText(b.title), documentView);
            button->setProperty("title", b.title);
            button->setProperty("tag", 0);
            button->setToolTip(b.title);
            button->setCheckable(true);
            button->setAutoDefault(false);
            button->setStyleSheet(style);
            button->setGeometry(NoteColumnGeometry::kButtonX, NoteColumnGeometry::topOf(b.y, doc.height),
                                doc.buttonWidth, NoteColumnGeometry::kButtonHeight);
            connect(button, &QPushButton::clicked, this, [this, button] { BttClick(button); });
        }
        view->setWidget(documentView);
        view->verticalScrollBar()->setValue(0);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVNoteBuilder::resetBtts(int columnIndex) {
    QScrollArea* view = column(columnIndex);
    if (!view || !view->widget()) return;
    for (QPushButton* button : view->widget()->findChildren<QPushButton*>()) {
        button->setProperty("tag", 0);
        button->setChecked(false);
    }
    view->verticalScrollBar()->setValue(0);
}

void OVNoteBuilder::BttClick(QPushButton* button) {
    if (!button) return;
    const QString title = button->property("title").toString();
    if (button->property("tag").toInt() == 0) {
        button->setProperty("tag", 1);
        button->setChecked(true);
        SelectedNotes.append(title);
    } else {
        button->setProperty("tag", 0);
        button->setChecked(false);
        SelectedNotes.removeOne(title);
    }
    txtFinaltext->setText(SelectedNotes.join(QLatin1Char(' ')));
}

// ---------------------------------------------------------------- column editor

void OVNoteBuilder::cmdEdit1Client() { showEdit(1); }
void OVNoteBuilder::cmdEdit2Click() { showEdit(2); }
void OVNoteBuilder::cmdEdit3Click() { showEdit(3); }
void OVNoteBuilder::cmdEdit4Click() { showEdit(4); }
void OVNoteBuilder::cmdEdit5Click() { showEdit(5); }
void OVNoteBuilder::cmdEdit6Click() { showEdit(6); }

void OVNoteBuilder::SaveFile_catId(int columnIndex, qint32 catId) {
    resetBtts(columnIndex);
    LoadData_catId(columnIndex, catId);
}

void OVNoteBuilder::showEdit(int columnIndex) {
    if (cboCategory->currentIndex() < 0) return;
    const qint32 catId = getCatIdByName(cboCategory->currentText());
    if (catId < 1) return;
    if (!mEditNote) mEditNote = new OVEditNote(this);
    mEditNote->catId = catId;
    mEditNote->ord = columnIndex;
    mEditNote->mMainScreen = this;
    mEditNote->windowDidLoad();
    mEditNote->move(geometry().center() - mEditNote->rect().center());
    Modal::run(*mEditNote);
    delete mEditNote.data();
}

// ---------------------------------------------------------------- conditions

void OVNoteBuilder::loadSelectedConditions() {
    StoreContext* context = builderContext();
    if (!context) return;
    StoreError error;
    const QList<Condition*> rows = context->fetchObjects<Condition>(FetchRequest(), &error);
    if (!error.isNull()) {
        showStoreError(error);
        return;
    }
    for (int i = 0; i < m_conditionButtons.size(); ++i) {
        if (kConditionButtons[i].followsConditionList) m_conditionButtons[i]->setEnabled(false);
    }
    for (Condition* row : rows) {
        for (int i = 0; i < m_conditionButtons.size(); ++i) {
            if (!kConditionButtons[i].followsConditionList) continue;
            if (row->message().compare(QLatin1String(kConditionButtons[i].name), Qt::CaseInsensitive) == 0)
                m_conditionButtons[i]->setEnabled(true);
        }
    }
    for (QPushButton* button : m_conditionButtons) {
        if (button->isEnabled()) continue;
        QPalette palette = button->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::ButtonText, Qt::gray);
        button->setPalette(palette);
    }
}

void OVNoteBuilder::cmdConditionClick(QPushButton* button) {
    if (!button) return;
    SelectedCondition = button->isChecked() ? button->text() : QString();
    for (QPushButton* candidate : m_conditionButtons) {
        if (candidate->text().compare(button->text(), Qt::CaseInsensitive) != 0) continue;
        for (QPushButton* other : m_conditionButtons) {
            if (other != candidate) other->setChecked(false);
        }
        return;
    }
}

void OVNoteBuilder::selectCondition(const QString& name) {
    for (QPushButton* candidate : m_conditionButtons) {
        if (candidate->text().compare(name, Qt::CaseInsensitive) != 0) continue;
        candidate->setChecked(true);
        for (QPushButton* other : m_conditionButtons) {
            if (other != candidate) other->setChecked(false);
        }
        return;
    }
}
