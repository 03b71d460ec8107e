// The next SKU sequence number on the SKU page: it shows the stored number
// when the window opens and hands the end of an edit to whoever observes
// the text-editing notifications (the main screen stores the number).
#include "PreferencesTestSupport.h"

#include <QLineEdit>
#include <QTest>

using namespace preftest;

class SKUSequenceField : public PreferencesTest {};

TEST_F(SKUSequenceField, ShowsTheStoredNumberAndPostsTheEndOfAnEdit) {
    window();  // a first start seeds the defaults
    store("skuNumber", 57);
    std::vector<QString> ended;
    CommandHandlers::setHandler(QStringLiteral("textDidEndEditing"), [&](QWidget* sender) {
        ended.push_back(sender ? sender->property("identifier").toString() + "=" + sender->property("text").toString()
                               : QStringLiteral("null"));
    });

    open([&](QDialog&) {
        auto* field = control<QLineEdit>("txtSKUSequence");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->property("identifier").toString(), "SKUSequence");
        EXPECT_EQ(field->text(), "57");
        field->selectAll();
        QTest::keyClicks(field, "1,250.");
        QTest::keyClick(field, Qt::Key_Return);
        window().cmdClose->click();
    });
    EXPECT_EQ(ended, (std::vector<QString>{"SKUSequence=1,250."}));
    // The window itself stores nothing: that is the observer's part.
    EXPECT_EQ(setting("skuNumber"), "57");
}
