#pragma once
// Workbooks the program wrote, read back: a member of the package and the
// text cells of the first sheet. Header only; a test program that includes
// it links libzip (PkgConfig::LIBZIP).
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <zip.h>

namespace xlsxtest {

// One member of a zip archive, or empty.
inline QByteArray zipMember(const QString& path, const char* member) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return {};
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(archive, member, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(archive, member, 0)) {
            data.resize(static_cast<qsizetype>(st.size));
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_discard(archive);
    return data;
}

// The texts of the shared-strings table, in order.
inline QStringList sharedStrings(const QByteArray& xml) {
    QStringList out;
    static const QRegularExpression si(QStringLiteral("<si><t(?: [^>]*)?>(.*?)</t></si>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    auto it = si.globalMatch(QString::fromUtf8(xml));
    while (it.hasNext()) {
        QString t = it.next().captured(1);
        t.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&#xD;", "\r").replace("_x000D_", "\r");
        out << t;
    }
    return out;
}

// Cell reference -> its text, of the first sheet (shared strings only: every cell is text).
inline QMap<QString, QString> cells(const QString& path) {
    const QStringList strings = sharedStrings(zipMember(path, "xl/sharedStrings.xml"));
    QMap<QString, QString> out;
    static const QRegularExpression c(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"[^>]*t=\"s\"[^>]*><v>([0-9]+)</v></c>"));
    auto it = c.globalMatch(QString::fromUtf8(zipMember(path, "xl/worksheets/sheet1.xml")));
    while (it.hasNext()) {
        const auto m = it.next();
        out.insert(m.captured(1), strings.value(m.captured(2).toInt()));
    }
    return out;
}

}  // namespace xlsxtest
