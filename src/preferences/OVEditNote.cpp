#include "preferences/OVEditNote.h"

#include "app/AppDelegate.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "preferences/NoteLines.h"
#include "preferences/OVNoteBuilder.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

StoreContext* editorContext() {
    AppDelegate* app = AppDelegate::shared();
    return app ? app->managedObjectContext() : nullptr;
}

void showEditorStoreError(const StoreError& error) {
    const QString description = error.toString();
    Utilities::LogError_showMsg(&description, true);
}

}  // namespace

OVEditNote::OVEditNote(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OVEditNote"));
    setWindowTitle(tr("Edit Snippets"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_textView = new QPlainTextEdit(this);
    m_textView->setObjectName(QStringLiteral("txtNote"));
    m_textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textView->setPlaceholderText(tr("One snippet per line"));
    layout->addWidget(m_textView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdSave = new QPushButton(tr("Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setAutoDefault(false);
    buttons->addWidget(cmdSave);
    layout->addLayout(buttons);
    resize(520, 420);
    connect(cmdSave, &QPushButton::clicked, this, &OVEditNote::cmdSaveClick);
}

QString OVEditNote::text() const { return m_textView->toPlainText(); }

void OVEditNote::windowDidLoad() {
    if (m_loaded) return;
    m_loaded = true;
    LoadData();
}

void OVEditNote::LoadData() {
    try {
        StoreContext* context = editorContext();
        if (!context) return;
        StoreError error;
        const QList<StoreObject*> rows =
            context->fetch(FetchRequest(QStringLiteral("Note%1").arg(ord))
                               .where(Predicate::equal(QStringLiteral("catid"), catId))
                               .sortedBy(QStringLiteral("ord")),
                           &error);
        if (!error.isNull()) {
            showEditorStoreError(error);
            return;
        }
        QStringList names;
        for (StoreObject* row : rows) names << row->value(QStringLiteral("name")).toString();
        m_textView->setPlainText(NoteLines::join(names));
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

std::optional<QList<StoreObject*>> OVEditNote::deleteNote() {
    StoreContext* context = editorContext();
    if (!context) return std::nullopt;
    StoreError error;
    const QList<StoreObject*> rows = context->fetch(
        FetchRequest(QStringLiteral("Note%1").arg(ord)).where(Predicate::equal(QStringLiteral("catid"), catId)),
        &error);
    if (!error.isNull()) {
        showEditorStoreError(error);
        return std::nullopt;
    }
    for (StoreObject* row : rows) context->deleteObject(row);
    return rows;
}

void OVEditNote::cmdSaveClick() {
    try {
        StoreContext* context = editorContext();
        if (!context) return;
        const std::optional<QList<StoreObject*>> deleted = deleteNote();
        if (!deleted) return;
        QList<StoreObject*> changed = *deleted;
        const QStringList lines = NoteLines::split(text());
        for (qsizetype k = 0; k < lines.size(); ++k) {
            StoreObject* row = context->insertNewObject(QStringLiteral("Note%1").arg(ord));
            if (!row) continue;
            row->setValue(QStringLiteral("catid"), catId);
            row->setValue(QStringLiteral("name"), lines[k]);
            row->setValue(QStringLiteral("ord"), qint32(k + 1));
            changed << row;
        }
        // The deletion and the new rows go in one transaction; after a
        // failure neither stays pending, and the editor keeps its text.
        StoreError error;
        if (!context->save(&error)) {
            context->rollbackObjects(changed);
            showEditorStoreError(error);
            return;
        }
        if (mMainScreen) mMainScreen->SaveFile_catId(ord, catId);
        QDialog::done(QDialog::Accepted);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

bool OVEditNote::windowShouldClose() {
    QDialog::done(QDialog::Rejected);
    return true;
}

void OVEditNote::reject() { windowShouldClose(); }
