/*
 * Builds SKUs from the user's pattern, reads the supplier file, and escapes and checks SKU texts.
 * BuildSKU_con_sup_cpu_price takes the pattern from getSKUPattern, collects its bracketed tokens
 * and replaces each known one with a value from the arguments, the settings or the clock. It reads
 * the sequence number but does not advance it, so the caller has to do that. Supplier lookups go
 * through readSupplierFile, which reads the file afresh on each call.
 */
#include "app/UtilitiesSKU.h"

#include "app/AppSettings.h"
#include "app/NSStringExtras.h"
#include "app/UtilitiesFiles.h"
#include "platform/Clock.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

// The comparison is exact, letter case included. No condition and an unlisted one both give an
// empty text, which removes the token from the SKU.
QString conditionCode(const std::optional<QString>& message) {
    if (!message) return QStringLiteral("");
    static const struct {
        const char* message;
        const char* code;
    } kCodes[] = {
        {"CollectibleAcceptable", "CA"}, {"CollectibleGood", "CG"}, {"CollectibleLikeNew", "CL"},
        {"CollectibleVeryGood", "CV"},   {"New", "N"},              {"UsedAcceptable", "A"},
        {"UsedGood", "G"},               {"UsedLikeNew", "LN"},     {"UsedVeryGood", "VG"},
    };
    for (const auto& c : kCodes) {
        if (*message == QLatin1String(c.message)) return QLatin1String(c.code);
    }
    return QStringLiteral("");
}

// With abbreviation on, "2500000" becomes "2.5M" and "45000" becomes "45K". Below 1000 the given
// text itself comes back, not the parsed number.
QString salesRankValue(const QString& salesRank, bool abbreviate) {
    const QString given = salesRank.isNull() ? QStringLiteral("") : salesRank;
    if (!abbreviate) return given;
    const int rank = NSString::intValue(given);
    if (rank >= 1000000) return Numbers::fixed(rank / 1000000.0, 1) + QLatin1Char('M');
    if (rank >= 1000) return Numbers::fixed(rank / 1000.0, 0) + QLatin1Char('K');
    return given;
}

// The purchase date of the setting `datepurchased` ("MM/dd/yyyy"); invalid
// when it is empty or does not read as a date.
QDate purchaseDate() {
    const QString text = AppSettings().datePurchased().trimmed();
    if (text.isEmpty()) return QDate();
    QDate date = QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
    // Second try for dates without leading zeros, such as "3/7/2024", which the first format does
    // not accept.
    if (!date.isValid()) date = QDate::fromString(text, QStringLiteral("M/d/yyyy"));
    return date;
}

// The member pointer picks day, month or year, so one helper serves the three purchase tokens; an
// invalid date gives "0" for each.
QString dateNumber(const QDate& date, int (QDate::*part)() const) {
    return date.isValid() ? QString::number((date.*part)()) : QStringLiteral("0");
}

}  // namespace

QString UtilitiesSKU::getSKUPattern() {
    AppSettings settings;
    const QString stored = settings.skuPattern();
    if (!stored.isEmpty()) return stored.trimmed();
    return settings.storeDefaultSKUPattern();
}

QString UtilitiesSKU::BuildSKU_con_sup_cpu_price(const QString& salesRank,
                                                 const std::optional<QString>& conditionMessage,
                                                 const std::optional<SupplierObject>& supplier, float cpu,
                                                 float price) {
    const QString pattern = getSKUPattern();
    // Reached when the stored pattern is only blanks: it is not empty, so no default replaces it,
    // but trimming leaves nothing.
    if (pattern.isEmpty()) return QStringLiteral("");
    QString result = pattern;

    // Read once for all date tokens, so day, month and year belong to the same date even around
    // midnight.
    const QDate today = Clock::instance().now().toLocalTime().date();

    QStringList tokens;
    // The lazy match ends at the nearest bracket: "[PREFIX]-[SEQUENCE:4]" gives two tokens, where
    // a greedy one would take the whole text as a single token.
    const QRegularExpression tokenPattern(QStringLiteral("\\[(.*?)\\]"));
    for (auto it = tokenPattern.globalMatch(pattern); it.hasNext();) tokens << it.next().captured(0);

    const QDate purchased = purchaseDate();
    const AppSettings settings;
    const bool abbreviate = settings.abbreviateSalesRank();

    for (const QString& token : tokens) {
        // Stays without a value for a token not known here, which is then left in the SKU,
        // "[TICKETNUMBER]" among them. An empty text is different: it removes the token.
        std::optional<QString> value;
        // Compared by its beginning because the token carries its own content: "[TEXT:AB]" gives
        // "AB". Every colon is dropped, including those inside the content.
        if (token.startsWith(QLatin1String("[TEXT"))) {
            QString text = token;
            text.remove(QLatin1String("[TEXT"));
            text.remove(QLatin1Char(':'));
            text.remove(QLatin1Char(']'));
            value = text;
        } else if (token.startsWith(QLatin1String("[SEQUENCE"))) {
            QString rest = token.mid(int(qstrlen("[SEQUENCE")));
            rest.remove(QLatin1Char(':'));
            rest.remove(QLatin1Char(']'));
            // "[SEQUENCE:4]" leaves "4", so number 27 becomes "0027". Widths outside 1 to 10 are
            // pulled to the nearer end.
            const int width = std::clamp(NSString::intValue(rest), 1, 10);
            // A stored number of zero or less counts as 1.
            const qint64 number = std::max<qint64>(settings.skuNumber(), 1);
            value = BuildSKuPrefix_skulenght(number, width);
        } else if (token == QLatin1String("[PREFIX]")) {
            value = settings.skuPrefix().trimmed();
        } else if (token == QLatin1String("[SALESRANK]")) {
            value = salesRankValue(salesRank, abbreviate);
        } else if (token == QLatin1String("[PRICE]")) {
            value = Numbers::fixed(price, 2);
        } else if (token == QLatin1String("[CPU]")) {
            value = Numbers::fixed(cpu, 2);
        } else if (token == QLatin1String("[DAY]")) {
            value = QString::number(today.day());
        } else if (token == QLatin1String("[MONTH]")) {
            value = QString::number(today.month());
        } else if (token == QLatin1String("[YEAR]")) {
            value = QString::number(today.year());
        } else if (token == QLatin1String("[CONDITION]")) {
            value = conditionCode(conditionMessage);
        } else if (token == QLatin1String("[SUPPLIER]")) {
            value = supplier ? supplier->suppliername : QStringLiteral("");
        } else if (token == QLatin1String("[SUPPLIER_CODE]")) {
            value = supplier ? supplier->suppliercode : QStringLiteral("");
        } else if (token == QLatin1String("[PURCHASE_DAY]")) {
            value = dateNumber(purchased, &QDate::day);
        } else if (token == QLatin1String("[PURCHASE_MONTH]")) {
            value = dateNumber(purchased, &QDate::month);
        } else if (token == QLatin1String("[PURCHASE_YEAR]")) {
            value = dateNumber(purchased, &QDate::year);
        }
        // Replaces all occurrences at once; when a token appears twice in the pattern, its second
        // turn finds nothing left to replace.
        if (value) result.replace(token, *value);
    }
    return result;
}

QString UtilitiesSKU::BuildSKuPrefix_skulenght(qint64 number, int width) {
    if (width <= 1) return QString::number(number);
    if (width > 10) width = 10;
    // The width is a minimum, so digits are not cut off: 27 at width 4 gives "0027", but 12345
    // stays "12345".
    return QString::asprintf("%0*lld", width, static_cast<long long>(number));
}

SupplierFileContents UtilitiesSKU::readSupplierFile() {
    SupplierFileContents contents;
    const QString path = UtilitiesFiles::getSupplierFile();
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is gone; the second test still
    // counts such a link as something at that path.
    contents.exists = info.exists() || info.isSymLink();
    if (!contents.exists) return contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return contents;
    const QByteArray bytes = file.readAll();
    // Leaves readable false after a failed or partial read, so a caller can tell this from a file
    // that merely lists no suppliers.
    if (file.error() != QFileDevice::NoError) return contents;
    contents.readable = true;

    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Every byte is a Latin-1 character, so this second reading cannot fail.
    if (utf8.hasError()) text = QString::fromLatin1(bytes);

    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Also skips the empty piece that split yields after a final line feed.
        if (fields.size() < 2) continue;
        contents.suppliers.append(SupplierObject::initData_suppliername_suppliercode(
            fields[0], fields[1], fields.size() > 2 ? fields[2] : QStringLiteral("")));
    }
    return contents;
}

std::optional<SupplierObject> UtilitiesSKU::getSupplierByName(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    for (const SupplierObject& supplier : readSupplierFile().suppliers) {
        if (supplier.suppliername == name) return supplier;
    }
    return std::nullopt;
}

bool UtilitiesSKU::hasTicketNumberInSKU() { return AppSettings().hasTicketNumber(); }

bool UtilitiesSKU::isAdd2ExistingSKU() { return AppSettings().addExistingSKU(); }

bool UtilitiesSKU::isDetailedListing() { return AppSettings().listingMethod() == QLatin1String("Detailed Listing"); }

QString UtilitiesSKU::NormalizeSKU(const QString& sku) {
    QString out = sku;
    static const char* const kPairs[][2] = {{")", "%29"}, {"(", "%28"}, {"&", "%26"}, {"$", "%24"}, {"*", "%2A"},
                                           {":", "%3A"}, {"+", "%2B"}, {"'", "%27"}, {"#", "%23"}, {"@", "%40"}};
    // The order of the pairs is free, because no replacement contains a character that is searched
    // for. "A&B(1)" becomes "A%26B%281%29".
    for (const auto& pair : kPairs) out.replace(QLatin1String(pair[0]), QLatin1String(pair[1]));
    return out;
}

QString UtilitiesSKU::DenormalizeSKU(const QString& sku) {
    QString out = sku;
    // "%25" must stay last. "%2528" then correctly ends as "%28"; decoded first, it would yield a
    // new "%28" that the next pair turns into "(". Only upper-case hex digits are recognised.
    static const char* const kPairs[][2] = {
        {"%28", "("}, {"%29", ")"}, {"%2A", "*"}, {"%23", "#"}, {"%24", "$"}, {"%26", "&"}, {"%27", "'"},
        {"%2B", "+"}, {"%2C", ","}, {"%2F", "/"}, {"%3A", ":"}, {"%3B", ";"}, {"%3C", "<"}, {"%3F", "?"},
        {"%40", "@"}, {"%5B", "["}, {"%5C", "\\"}, {"%5D", "]"}, {"%25", "%"}};
    for (const auto& pair : kPairs) out.replace(QLatin1String(pair[0]), QLatin1String(pair[1]));
    return out;
}

// Assembles the parts only to measure them. With "AB", "today's date", number 7 and length 4, the
// hyphenated form is like "AB-03/07/24-0007", 16 characters.
bool UtilitiesSKU::isSKUValid_skuprefix2_sequencenumber_salerank_NoHyphen_SKULenght(const QString& skuPrefix,
                                                                                    const QString& skuPrefix2,
                                                                                    qint64 sequenceNumber,
                                                                                    const QString& salesRank,
                                                                                    bool noHyphen, int skuLength) {
    const QString number = BuildSKuPrefix_skulenght(sequenceNumber, skuLength);
    QString joined;
    if (skuPrefix2.isEmpty()) {
        joined = noHyphen ? skuPrefix + number : skuPrefix + QLatin1Char('-') + number;
    } else {
        QString first = skuPrefix, second = skuPrefix2, third = number;
        // Two values of skuPrefix2 are keywords, in any letter case; anything else counts as
        // literal text, as does "sales rank" when no rank is given.
        if (skuPrefix2.compare(QLatin1String("today's date"), Qt::CaseInsensitive) == 0) {
            second = QLocale::c().toString(Clock::instance().now().toUTC(), QStringLiteral("MM/dd/yy"));
        } else if (skuPrefix2.compare(QLatin1String("sales rank"), Qt::CaseInsensitive) == 0 && !salesRank.isEmpty()) {
            second = number;
            third = salesRank;
        }
        joined = noHyphen ? first + second + third : first + QLatin1Char('-') + second + QLatin1Char('-') + third;
    }
    // The same limit as kMaxSKULength, written as a number; change both together.
    return joined.size() < 41;
}
