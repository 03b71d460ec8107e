// The workbook of a sent feed's error SKUs (libxlsxwriter).
#include "feeds/FeedUtils.h"

#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "platform/Browser.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

const QString kExportTitle = QStringLiteral("Export SKU Errors");

void writeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const QString& text) {
    // The temporary UTF-8 array lives until the call returns, which is as long as the pointer into
    // it is needed. The null format leaves the cell with the default style.
    worksheet_write_string(sheet, row, column, text.toUtf8().constData(), nullptr);
}

}  // namespace

QString FeedUtils::skuReportSheetName(const QString& feedId) {
    // Excel refuses these seven characters in a sheet name, so "12/3" becomes "12_3_errors".
    QString name = feedId + QStringLiteral("_errors");
    for (const QChar c : {u'[', u']', u':', u'*', u'?', u'/', u'\\'}) name.replace(c, QLatin1Char('_'));
    // Excel allows 31 characters. The cut comes after the suffix is added, so a long id loses the
    // suffix first.
    return name.left(31);
}

QString FeedUtils::skuReportFileName(const QString& feedId) {
    // Only ASCII letters, digits, dot, underscore and hyphen are kept, so an id cannot bring a
    // path separator into the suggested name.
    QString safe = feedId;
    for (QChar& c : safe) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                        c == u'.' || c == u'_' || c == u'-';
        if (!ok) c = QLatin1Char('_');
    }
    return safe + QStringLiteral("_errors.xlsx");
}

QString FeedUtils::skuReportCellText(const QString& errors) {
    QString text = errors;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

bool FeedUtils::writeSKUReport(const QString& feedId, const QList<FeedSKU*>& skus, const QString& path) {
    QString failure;
    // The workbook is written next to its place and moved there once whole:
    // a write that fails leaves an earlier file of the name as it was.
    QString aside;
    {
        // The temporary file serves only to find a free name in the target's own folder. It is
        // deleted when this block ends, and workbook_new is then given the name; staying in that
        // folder lets the later rename work within one file system.
        QTemporaryFile reserved(QFileInfo(path).absoluteDir().filePath(QStringLiteral(".skureport-XXXXXX.part")));
        if (reserved.open()) aside = reserved.fileName();
    }
    const QByteArray nativePath = QFile::encodeName(aside);
    lxw_workbook* workbook = aside.isEmpty() ? nullptr : workbook_new(nativePath.constData());
    if (!workbook) {
        failure = QStringLiteral("the file cannot be created");
    } else {
        const QByteArray sheetName = skuReportSheetName(feedId).toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.constData());
        if (!sheet) {
            failure = QStringLiteral("the sheet cannot be made");
        } else {
            writeText(sheet, 0, 0, QStringLiteral("SKU"));
            writeText(sheet, 0, 1, QStringLiteral("ID"));
            writeText(sheet, 0, 2, QStringLiteral("Error"));
            lxw_row_t row = 1;
            for (const FeedSKU* sku : skus) {
                // The ASIN is preferred, and the seller's own id fills the column when there is
                // none.
                const QString id = !sku->asin().isEmpty() ? sku->asin() : sku->yourid();
                writeText(sheet, row, 0, sku->sku());
                writeText(sheet, row, 1, id);
                writeText(sheet, row, 2, skuReportCellText(sku->errors()));
                ++row;
            }
        }
        // Closing is what writes the file and frees the workbook, so it runs even when the sheet
        // could not be made. An earlier failure keeps its message over one from closing.
        const lxw_error closed = workbook_close(workbook);
        if (failure.isEmpty() && closed != LXW_NO_ERROR) failure = QString::fromUtf8(lxw_strerror(closed));
    }
    if (failure.isEmpty() && !QFileInfo(aside).isFile()) failure = QStringLiteral("the file was not written");
    // The rename replaces an existing file of that name in one step, so readers find either the
    // old workbook or the complete new one.
    if (failure.isEmpty() && ::rename(nativePath.constData(), QFile::encodeName(path).constData()) != 0) {
        failure = QString::fromLocal8Bit(std::strerror(errno));
    }
    // After a failure the partial file is removed, so it does not stay beside the target; after
    // success the name no longer exists.
    if (!aside.isEmpty() && !failure.isEmpty()) QFile::remove(aside);
    if (failure.isEmpty()) return true;
    const QString message = QStringLiteral("The SKU errors could not be written to %1: %2").arg(path, failure);
    Log::write(message);
    Utilities::ShowMessage_title_isError(message, QStringLiteral("Error"), true);
    return false;
}

void FeedUtils::exportSKUReport(QWidget* parent, const QString& feedId, const QList<FeedSKU*>& skus) {
    const QString path = FileDialogs::saveFile(parent, kExportTitle, QString(), skuReportFileName(feedId),
                                               QStringLiteral("Excel workbook (*.xlsx)"), QStringLiteral("xlsx"));
    // An empty path means no file was chosen, which ends the export without a message.
    if (path.isEmpty()) return;
    // A failed write has already been logged and shown, so nothing more is said here.
    if (!writeSKUReport(feedId, skus, path)) return;
    if (Utilities::AskYesNo_title_isWarning(
            QStringLiteral("SKU Errors have been exported successfully!\n\nWould you like to open this file?"),
            kExportTitle, false) == 1000) {
        Browser::openFile(path);
    }
}

void FeedUtils::showSKUReport(const QString& feedId) {
    try {
        // The two empty outcomes differ: no value means the fetch failed, while an empty list
        // means there was nothing to export, and that is told to the user.
        const std::optional<QList<FeedSKU*>> skus = getErrorSKUs(feedId);
        if (!skus) return;  // the failed fetch was shown
        if (skus->isEmpty()) {
            Utilities::ShowMessage_title_isError(QStringLiteral("No Error to export"), kExportTitle, true);
            return;
        }
        exportSKUReport(nullptr, feedId, *skus);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}
