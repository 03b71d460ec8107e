// The fixture files compiled into the sandbox: they parse, follow the
// published item schema, carry codes with correct check digits, and cover the
// kinds of product the clients meet.
#include "sandbox/Sandbox.h"

#include "support/QtPrinters.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QJsonObject readJson(const QString& path, QString* problem = nullptr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem) *problem = QStringLiteral("cannot be read");
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (problem && error.error != QJsonParseError::NoError) *problem = error.errorString();
    if (problem && error.error == QJsonParseError::NoError && !doc.isObject()) *problem = "not an object";
    return doc.object();
}

QJsonArray products() { return readJson(Sandbox::dataFolder() + QStringLiteral("catalog.json"))["products"].toArray(); }

bool digitsOnly(const QString& code, int length) {
    return code.size() == length && QRegularExpression(QStringLiteral("^[0-9]+$")).match(code).hasMatch();
}

// EAN-13, UPC-A, GTIN-14 and JAN share one check digit: weights 3 and 1 from the right.
bool gs1CheckDigitFits(const QString& code) {
    int sum = 0;
    for (qsizetype i = code.size() - 2, weight = 3; i >= 0; --i, weight = 4 - weight) {
        sum += code[i].digitValue() * int(weight);
    }
    return (10 - sum % 10) % 10 == code.back().digitValue();
}

bool isbn10Fits(const QString& code) {
    if (!QRegularExpression(QStringLiteral("^[0-9]{9}[0-9X]$")).match(code).hasMatch()) return false;
    int sum = 0;
    for (int i = 0; i < 10; ++i) sum += (10 - i) * (code[i] == 'X' ? 10 : code[i].digitValue());
    return sum % 11 == 0;
}

QString isbn13Of(const QString& isbn10) {
    QString body = QStringLiteral("978") + isbn10.left(9);
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += body[i].digitValue() * (i % 2 ? 3 : 1);
    return body + QString::number((10 - sum % 10) % 10);
}

QJsonObject first(const QJsonObject& item, const char* part) { return item[part].toArray().first().toObject(); }

TEST(CatalogFixtures, EveryFixtureFileParses) {
    int files = 0;
    QDirIterator it(Sandbox::dataFolder(), {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        QString problem;
        readJson(path, &problem);
        EXPECT_EQ(problem, QString()) << path.toStdString();
    }
    EXPECT_GE(files, 1);
    EXPECT_GE(products().size(), 25);
}

TEST(CatalogFixtures, ProductsFollowThePublishedShapesAndTheirCodesCheck) {
    const QStringList perMarketplace = {"dimensions",    "identifiers", "images",   "productTypes",
                                        "relationships", "salesRanks",  "summaries"};
    const QStringList lengthUnits = {"inches", "centimeters"};
    const QStringList weightUnits = {"pounds", "ounces", "grams", "kilograms"};
    const QStringList conditions = {"New", "Used", "Collectible", "Refurbished", "Club"};
    const QStringList subConditions = {"new",         "mint",     "very_good", "good",     "acceptable",
                                       "poor",        "club",     "oem",       "warranty", "refurbished_warranty",
                                       "refurbished", "open_box", "other"};
    const QStringList conditionTypes = {"new_new",
                                        "new_open_box",
                                        "new_oem",
                                        "refurbished_refurbished",
                                        "used_like_new",
                                        "used_very_good",
                                        "used_good",
                                        "used_acceptable",
                                        "collectible_like_new",
                                        "collectible_very_good",
                                        "collectible_good",
                                        "collectible_acceptable",
                                        "club_club"};
    const QStringList reasonCodes = {"APPROVAL_REQUIRED", "ASIN_NOT_FOUND", "NOT_ELIGIBLE"};
    static const QRegularExpression asinForm(QStringLiteral("^[0-9A-Z]{10}$"));

    QSet<QString> asins;
    for (const QJsonValue& value : products()) {
        const QJsonObject product = value.toObject();
        const QJsonObject item = product["item"].toObject();
        const QString asin = item["asin"].toString();
        SCOPED_TRACE(asin.toStdString());
        EXPECT_TRUE(asinForm.match(asin).hasMatch());
        EXPECT_FALSE(asins.contains(asin));
        asins.insert(asin);
        EXPECT_FALSE(product["about"].toString().isEmpty());
        EXPECT_FALSE(first(item, "summaries")["itemName"].toString().isEmpty());

        for (const QString& part : perMarketplace) {
            for (const QJsonValue& entry : item[part].toArray()) {
                EXPECT_EQ(entry.toObject()["marketplaceId"].toString(), "ATVPDKIKX0DER") << part.toStdString();
            }
        }
        for (const QJsonValue& id : first(item, "identifiers")["identifiers"].toArray()) {
            const QString type = id["identifierType"].toString();
            const QString code = id["identifier"].toString();
            SCOPED_TRACE((type + ' ' + code).toStdString());
            if (type == "EAN" || type == "JAN") {
                EXPECT_TRUE(digitsOnly(code, 13) && gs1CheckDigitFits(code));
            } else if (type == "UPC") {
                EXPECT_TRUE(digitsOnly(code, 12) && gs1CheckDigitFits(code));
            } else if (type == "GTIN") {
                EXPECT_TRUE(digitsOnly(code, 14) && gs1CheckDigitFits(code));
            } else if (type == "ISBN") {
                EXPECT_TRUE(isbn10Fits(code) ||
                            (digitsOnly(code, 13) && code.startsWith("978") && gs1CheckDigitFits(code)));
            } else {
                ADD_FAILURE() << "unexpected identifier type";
            }
        }
        if (first(item, "productTypes")["productType"].toString() == "ABIS_BOOK") {
            // A book's ASIN is its ISBN-10, and its EAN the ISBN-13 of the same number.
            EXPECT_TRUE(isbn10Fits(asin));
            bool eanFits = false;
            for (const QJsonValue& id : first(item, "identifiers")["identifiers"].toArray()) {
                if (id["identifierType"] == "EAN") eanFits = id["identifier"].toString() == isbn13Of(asin);
            }
            EXPECT_TRUE(eanFits);
        }
        for (const char* part : {"item", "package"}) {
            const QJsonObject sizes = first(item, "dimensions")[part].toObject();
            for (const char* length : {"height", "length", "width"}) {
                if (sizes.contains(length)) {
                    EXPECT_TRUE(lengthUnits.contains(sizes[length]["unit"].toString()));
                }
            }
            if (sizes.contains("weight")) {
                EXPECT_TRUE(weightUnits.contains(sizes["weight"]["unit"].toString()));
            }
        }

        QSet<QString> buyBoxes;
        for (const QJsonValue& o : product["offers"].toArray()) {
            const QJsonObject offer = o.toObject();
            EXPECT_TRUE(conditions.contains(offer["condition"].toString()));
            EXPECT_TRUE(subConditions.contains(offer["subCondition"].toString()));
            EXPECT_EQ(offer["subCondition"] == "new", offer["condition"] == "New");
            EXPECT_GT(offer["listingPrice"].toDouble(), 0);
            EXPECT_GE(offer["shipping"].toDouble(-1), 0);
            EXPECT_TRUE(offer["fulfilledByAmazon"].isBool());
            EXPECT_FALSE(offer["sellerId"].toString().isEmpty());
            if (offer["buyBoxWinner"].toBool()) {
                EXPECT_FALSE(buyBoxes.contains(offer["condition"].toString())) << "two buy boxes in one condition";
                buyBoxes.insert(offer["condition"].toString());
            }
        }
        const QJsonObject fees = product["fees"].toObject();
        EXPECT_GT(fees["referralPercent"].toDouble(), 0);
        EXPECT_LT(fees["referralPercent"].toDouble(), 100);
        for (const QJsonValue& r : product["restrictions"].toArray()) {
            for (const QJsonValue& c : r["conditionTypes"].toArray())
                EXPECT_TRUE(conditionTypes.contains(c.toString()));
            for (const QJsonValue& reason : r["reasons"].toArray()) {
                EXPECT_FALSE(reason["message"].toString().isEmpty());
                EXPECT_TRUE(reasonCodes.contains(reason["reasonCode"].toString()));
            }
        }
        for (const QJsonValue& sku : product["sellerSkus"].toArray()) EXPECT_FALSE(sku.toString().isEmpty());
    }
}

TEST(CatalogFixtures, CoverTheKindsOfProductTheClientsMeet) {
    QSet<QString> units;
    bool noPackage = false, noRank = false, noOffers = false, noDimensions = false;
    bool restrictedWithReasons = false, restrictedWithoutReasons = false, approvalLink = false;
    bool upcOnly = false, eanOnly = false, approvalInSomeConditions = false;
    QSet<QString> offerKinds;  // condition / channel / buy box
    for (const QJsonValue& value : products()) {
        const QJsonObject product = value.toObject();
        const QJsonObject item = product["item"].toObject();
        const QJsonObject sizes = first(item, "dimensions");
        for (const char* part : {"item", "package"}) {
            for (const QJsonValue& size : sizes[part].toObject()) units.insert(size["unit"].toString());
        }
        noDimensions |= !item.contains("dimensions");
        noPackage |= item.contains("dimensions") && !sizes.contains("package");
        noRank |= !item.contains("salesRanks");
        noOffers |= product["offers"].toArray().isEmpty();
        QSet<QString> codeTypes;
        for (const QJsonValue& id : first(item, "identifiers")["identifiers"].toArray()) {
            codeTypes.insert(id["identifierType"].toString());
        }
        upcOnly |= codeTypes == QSet<QString>{"UPC"};
        eanOnly |= codeTypes == QSet<QString>{"EAN"};
        for (const QJsonValue& o : product["offers"].toArray()) {
            const QString kind = o["condition"].toString() + (o["fulfilledByAmazon"].toBool() ? " FBA" : " MF");
            offerKinds.insert(kind);
            if (o["buyBoxWinner"].toBool()) offerKinds.insert(kind + " buy box");
        }
        for (const QJsonValue& r : product["restrictions"].toArray()) {
            (r.toObject().contains("reasons") ? restrictedWithReasons : restrictedWithoutReasons) = true;
            for (const QJsonValue& reason : r["reasons"].toArray()) {
                approvalLink |= reason["approvalLink"].toBool();
                approvalInSomeConditions |= !r["conditionTypes"].toArray().isEmpty() &&
                                            reason["reasonCode"].toString() == "APPROVAL_REQUIRED";
            }
        }
    }
    EXPECT_EQ(units, (QSet<QString>{"inches", "centimeters", "pounds", "ounces", "grams", "kilograms"}));
    EXPECT_TRUE(noPackage);
    EXPECT_TRUE(noDimensions);
    EXPECT_TRUE(noRank);
    EXPECT_TRUE(noOffers);
    EXPECT_TRUE(restrictedWithReasons);
    EXPECT_TRUE(restrictedWithoutReasons);
    EXPECT_TRUE(approvalLink);
    EXPECT_TRUE(approvalInSomeConditions);
    EXPECT_TRUE(upcOnly);
    EXPECT_TRUE(eanOnly);
    for (const char* kind : {"New FBA", "New MF", "Used FBA", "Used MF", "New FBA buy box", "New MF buy box",
                             "Used FBA buy box", "Used MF buy box"}) {
        EXPECT_TRUE(offerKinds.contains(kind)) << kind;
    }
}

}  // namespace
