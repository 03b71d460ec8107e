// Identifiers as they enter the Import IDs window: the normalisation of one
// identifier, the codes found in pasted text and the first column of a file.
#include "importids/IdentifierIntake.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct NormalizeCase {
    const char* given;
    const char* expected;
    const char* why;
};

TEST(IdentifierIntake, NormalizeTable) {
    const NormalizeCase cases[] = {
        {"9780306406157", "0306406152", "a book's ISBN-13 becomes its ISBN-10"},
        {"2901234567891", "123456789X", "the 290 prefix converts as the scan road does"},
        {"4006381333931", "4006381333931", "an EAN that is no ISBN stays whole"},
        {"9791234567896", "9791234567896", "an ISBN-13 beginning 979 has no ISBN-10 and stays"},
        {"0-306-40615-2", "0306406152", "a dashed ISBN-10 of 13 characters loses its dashes"},
        {"978-0306406157", "978-0306406157", "14 characters: left as typed"},
        {"030640 615 2", "030640 615 2", "12 characters with blanks: left as typed"},
        {"1234567", "0001234567", "7 characters padded to 10"},
        {"12345678", "0012345678", "8 characters padded to 10"},
        {"123456789", "0123456789", "9 characters padded to 10"},
        {"12345678901", "012345678901", "11 characters padded to 12"},
        {"B0SBX00001", "B0SBX00001", "an ASIN stays"},
        {"012345678905", "012345678905", "a UPC stays"},
        {"0306406152", "0306406152", "an ISBN-10 stays"},
        {"97803064061", "097803064061", "11 digits are padded, not converted"},
    };
    for (const NormalizeCase& c : cases) {
        SCOPED_TRACE(c.why);
        const QString once = IdentifierIntake::normalize(QString::fromLatin1(c.given));
        EXPECT_EQ(once, QString::fromLatin1(c.expected)) << c.given;
        EXPECT_EQ(IdentifierIntake::normalize(once), once) << "applied twice differs from once: " << c.given;
    }
}

struct TextCase {
    const char* text;
    QStringList expected;
    const char* why;
};

TEST(IdentifierIntake, CodesFoundInPastedText) {
    const TextCase cases[] = {
        {"978-0-306-40615-7", {"9780306406157"}, "dashes go before matching: the ISBN-13 stays whole"},
        {"0-06-017336-X", {"006017336X"}, "a dashed ISBN-10 with its check X"},
        {"isbn 006017336x please", {"006017336X"}, "a lower-case x counts as X"},
        {"012345678905", {"012345678905"}, "a 12-digit UPC stays whole"},
        {"B07XJ8C8F5 b07xj8c8f5", {"B07XJ8C8F5"}, "an ASIN is found only in capitals"},
        {"B0CHX1W1XY, B0BSHF7WHW and B07XJ8C8F5", {"B0CHX1W1XY", "B0BSHF7WHW", "B07XJ8C8F5"},
         "an ASIN with a letter third is found as the file picker takes it"},
        {"BESTSELLER BOOKSTORE", {}, "a word in capitals is no ASIN"},
        {"lot 12, 7 boxes, code 1234567 and 4006381333931",
         {"4006381333931"},
         "words and short numbers between the codes are ignored"},
        {"0306406152\t1843560283\r\n9781843560296", {"0306406152", "1843560283", "9781843560296"}, "one code a line"},
        {"1.843.560.283 and 1_843_560_291", {"1843560283", "1843560291"}, "dots and underscores go too"},
        {"123456789012345678", {"123456789012345678"}, "a long run of digits is taken whole"},
        {"", {}, "nothing pasted"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(IdentifierIntake::identifiersInText(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST(IdentifierIntake, PatternIsTheWindowsOwn) {
    EXPECT_EQ(IdentifierIntake::matchPattern(),
              QStringLiteral("B[0-9][0-9A-Z]{8}|[0-9]{9}(X|x|0-9])|[0-9]{8,}|[0-9]{10}?"));
}

TEST(IdentifierIntake, ProductCodeForms) {
    const std::pair<const char*, bool> cases[] = {
        {"B0CHX1W1XY", true},  {"0306406152", true},     {"006017336X", true}, {"012345678905", true},
        {"4006381333931", true}, {"12345678", true},     {"00012345678905", true},
        {"hello", false},       {"978-0-306-40615-7", false}, {"B0123", false},
        {"123456789012345", false}, {"B0CHX1W1X", false}, {"", false},
    };
    for (const auto& [code, isCode] : cases) {
        EXPECT_EQ(IdentifierIntake::isProductCode(IdentifierIntake::normalize(QString::fromLatin1(code))), isCode)
            << code;
    }
}

struct FileCase {
    QByteArray bytes;
    bool header;
    QStringList expected;
    const char* why;
};

TEST(IdentifierIntake, FirstColumnOfAFile) {
    const FileCase cases[] = {
        {"ISBN\tQty\n0306406152\t2\n1843560283\t1\n", true, {"0306406152", "1843560283"}, "header skipped"},
        {"ISBN\tQty\n0306406152\t2\n", false, {"ISBN", "0306406152"}, "without the box the header is a row"},
        {"0306406152\n1843560283\n", true, {"1843560283"}, "with the box a file without header loses its first"},
        {"\xEF\xBB\xBF"
         "0306406152\r\n1843560283\r\n",
         false,
         {"0306406152", "1843560283"},
         "a byte-order mark and carriage returns go"},
        {"0306406152\r1843560283\r", false, {"0306406152", "1843560283"}, "carriage-return line ends"},
        {"  0306406152  \t x\n\n\t\n978-0-306-40615-7\n", false, {"0306406152", "978-0-306-40615-7"},
         "fields trimmed, empty lines skipped, dashes kept"},
        {"caf\xC3\xA9\n0306406152\n", true, {"0306406152"}, "UTF-8 text beyond ASCII is read"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.why);
        const IdentifierIntake::FileResult read = IdentifierIntake::identifiersInFile(c.bytes, c.header);
        EXPECT_TRUE(read.isUtf8);
        EXPECT_EQ(read.identifiers, c.expected);
    }
}

TEST(IdentifierIntake, Latin1BytesAreRefusedWhole) {
    const IdentifierIntake::FileResult read =
        IdentifierIntake::identifiersInFile(QByteArray("0306406152\ncaf\xE9\n1843560283\n"), false);
    EXPECT_FALSE(read.isUtf8);
    EXPECT_TRUE(read.identifiers.isEmpty());
    EXPECT_EQ(IdentifierIntake::notUtf8Message(QStringLiteral("/tmp/ids.txt")),
              QStringLiteral("The file is not a UTF-8 text file: /tmp/ids.txt"));
}

}  // namespace
