#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>

// Text tests, number readings and digests that the whole program shares.
//
// The number readings follow the platform's text-to-number rule: leading
// white space (line breaks included) is skipped, an optional sign is taken,
// and the longest leading number is read; a text that does not start with a
// number reads as 0. Whole numbers that do not fit are clamped to the type's
// range. Decimal readings take digits, an optional "." with digits and an
// optional exponent ("e" or "E", optional sign, digits); "inf" and "nan" are
// not numbers. Always the C locale.
namespace NSString {

// Yes for the null text, the empty text, a text of white space and line
// breaks only, and "(null)".
bool isNullOrEmpty(const QString& text);
// As above; a null pointer is the null object.
bool isNullOrEmpty(const QString* text);
// A setting or decoded value: invalid and null values, empty lists, maps and
// byte arrays are empty; anything else is tested as its text.
bool isNullOrEmpty(const QVariant& value);

int intValue(QStringView text);
qint64 integerValue(QStringView text);
double doubleValue(QStringView text);
float floatValue(QStringView text);
// Yes when, after white space, an optional sign and leading zeros, the text
// goes on with "Y", "y", "T", "t" or a digit 1 to 9.
bool boolValue(QStringView text);

// MD5 of the text's UTF-8 bytes, 32 lower-case hexadecimal digits.
QString MD5Hash(const QString& text);
QString MD5String(const QString& text);

}  // namespace NSString

namespace NSData {

// MD5 of the bytes, Base64-encoded (24 characters).
QString MD5(const QByteArray& data);
// MD5(), after writing "md5String = %@" to the system log.
QString base64MD5Checksum(const QByteArray& data);
// Base64 of the text's UTF-8 bytes, one line.
QString encodeStringTo64(const QString& text);

}  // namespace NSData

// Fixed-point texts for money, weights and ranks: rounded to `decimals`
// places (0 to 4) with halves away from zero, judged on the exact binary
// value (so 0.125 gives "0.13" and the float 2.675f, which lies just below
// 2.675, gives "2.67"). C locale, no thousands separators, never "-0.00".
// More places, and values beyond 9e18 units, fall back to printf rounding.
namespace Numbers {

QString fixed(double value, int decimals);
double roundHalfAwayFromZero(double value, int decimals);
// The shortest plain decimal text that reads back as the same value
// ("2.66", "3", "100000000000000000000"); no exponent.
QString plainDecimal(double value);
QString plainDecimal(float value);

}  // namespace Numbers
