// The batch name dialog run modally as its callers run it: the name it
// answers, trimmed and cut to 40 UTF-16 units where a character ends.
#include "STATestSupport.h"

#include "platform/Modal.h"
#include "sta/frmChangeSTAName.h"

#include <QLineEdit>
#include <QPushButton>

namespace statest {
namespace {

class BatchNameDialogTest : public WorkflowTest {
protected:
    // Types `typed` into the shown dialog and clicks OK; answers the entered name.
    QString entered(const QString& typed) {
        frmChangeSTAName dialog;
        dialog.setStaName(QStringLiteral("Spring restock"));
        modal.then([&typed](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(typed);
            d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        Modal::run(dialog);
        EXPECT_EQ(dialog.selectedAction(), 1);
        return dialog.staName();
    }
};

TEST_F(BatchNameDialogTest, ALongNameIsCutWhereACharacterEnds) {
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8");  // one character, four units
    const QString accented = QStringLiteral("e\u0301");  // "e" and its combining accent
    struct Case {
        const char* what;
        QString typed;
        QString answered;
    };
    const std::vector<Case> cases = {
        {"45 letters", QString(45, 'n'), QString(40, 'n')},
        {"exactly 40 letters", QString(40, 'n'), QString(40, 'n')},
        {"an emoji across the cut", QString(39, 'n') + smile + "tail", QString(39, 'n')},
        {"an emoji ending at the cut", QString(38, 'n') + smile + "tail", QString(38, 'n') + smile},
        {"a flag across the cut", QString(37, 'n') + flag + "tail", QString(37, 'n')},
        {"an accent after the cut", QString(39, 'n') + accented + "tail", QString(39, 'n')},
        {"surrounding blanks, then the cut", "   " + QString(39, 'n') + smile + "   ", QString(39, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = entered(c.typed);
        EXPECT_EQ(name, c.answered);
        EXPECT_LE(name.size(), frmChangeSTAName::kMaxNameLength);
        // Every character whole: the text goes to UTF-8 and back unchanged.
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
    }
}

}  // namespace
}  // namespace statest
