#pragma once
// What the note builder's tests share: the real store of the test's own data
// folder with the seeded categories and snippets, scripted alerts and modal
// runs, and the ways to read and press a column's snippet buttons.
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "preferences/NoteCategorySeed.h"
#include "preferences/OVNoteBuilder.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedModal.h"

#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <algorithm>

namespace notetest {

// The snippet buttons of a column, top to bottom.
inline QList<QPushButton*> snippetButtons(OVNoteBuilder& builder, int column) {
    auto* view = builder.findChild<QScrollArea*>(QStringLiteral("view%1").arg(column));
    if (!view || !view->widget()) return {};
    QList<QPushButton*> buttons = view->widget()->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->y() < b->y(); });
    return buttons;
}

inline QStringList snippetTitles(OVNoteBuilder& builder, int column) {
    QStringList titles;
    for (QPushButton* button : snippetButtons(builder, column)) titles << button->property("title").toString();
    return titles;
}

inline QPushButton* snippet(OVNoteBuilder& builder, int column, const QString& title) {
    for (QPushButton* button : snippetButtons(builder, column)) {
        if (button->property("title").toString() == title) return button;
    }
    ADD_FAILURE() << "no snippet " << title.toStdString() << " in column " << column;
    return nullptr;
}

class NoteBuilderTest : public ::testing::Test {
protected:
    NoteBuilderTest() {
        NoteCategorySeed::seedAtStartup();
    }

    StoreContext* context() { return fx.mainContext(); }

    void addCondition(const char* message) {
        auto* c = context()->insertNewObject<Condition>();
        c->setMessage(QLatin1String(message));
    }
    void addSnippet(int column, qint32 catId, const QString& name, qint32 ord) {
        StoreObject* row = context()->insertNewObject(QStringLiteral("Note%1").arg(column));
        row->setValue(QStringLiteral("catid"), catId);
        row->setValue(QStringLiteral("name"), name);
        row->setValue(QStringLiteral("ord"), ord);
    }
    void saveStore() {
        StoreError error;
        ASSERT_TRUE(context()->save(&error)) << error.toString().toStdString();
    }
    // The stored names of a column's rows of a category, by ord.
    QStringList storedNames(int column, qint32 catId) {
        QStringList names;
        for (StoreObject* row : context()->fetch(FetchRequest(QStringLiteral("Note%1").arg(column))
                                                     .where(Predicate::equal(QStringLiteral("catid"), catId))
                                                     .sortedBy(QStringLiteral("ord")))) {
            names << row->value(QStringLiteral("name")).toString();
        }
        return names;
    }

    template <class T>
    static T* child(QWidget& window, const char* name) {
        T* found = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    SandboxFixture fx;
    ScriptedAlerts alerts;
    ScriptedModal modal;
};

}  // namespace notetest
