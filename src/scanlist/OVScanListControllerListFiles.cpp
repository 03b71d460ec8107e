// The list file and the Send-to-Amazon manifest written from the main
// screen (the formats themselves are ListFileWriter's).
#include <QFileInfo>

#include "app/AppSettings.h"
#include "app/Utilities.h"
#include "scanlist/ListFileWriter.h"
#include "scanlist/OVScanListController.h"

// Writes two kinds of file from the screen's rows, with ListFileWriter producing the text, the
// path and the bytes. Each writer builds its text first, then settles the path, then writes; a
// failure is reported to the user but the path is returned regardless, so a returned path doesn't
// prove that the file exists.
QString OVScanListController::cleanString(const QString& text) { return ListFileWriter::cleanString(text); }

QString OVScanListController::ExportFile_isFullPath_newProducts_replenishProducts(
    const QString& name, bool isFullPath, const QList<ScanListObject*>& newProducts,
    const QList<ScanListObject*>* replenishProducts) {
    Q_UNUSED(replenishProducts);
    qint64 rowLines = 0;
    // Must run before the path is chosen: it fills rowLines, which goes into the file name when
    // name isn't a full path.
    const QString text = ListFileWriter::listFileText(newProducts, &rowLines);
    const QString path =
        isFullPath ? name : ListFileWriter::placeFile(ListFileWriter::numberedFileName(name, rowLines), false);
    QString error;
    if (!ListFileWriter::writeAtomically(path, text.toUtf8(), &error)) Utilities::LogError_showMsg(error, true);
    return path;
}

QString OVScanListController::exportSend2Amazon_DefaultPrepOwner_DefaultLabelingOwner_isFullPath(
    const QString& name, const QString& prepOwner, const QString& labelingOwner, bool isFullPath) {
    const QString text = ListFileWriter::manifestText(productsToList(), prepOwner, labelingOwner);
    const QString path = ListFileWriter::placeFile(name, isFullPath);
    // Empty when the text can't be encoded; nothing is written then, and the message built below
    // is shown.
    const std::optional<QByteArray> bytes =
        ListFileWriter::encodeManifest(text, AppSettings().marketplaceIndex());
    QString error;
    if (!bytes) {
        error =
            QStringLiteral("The file \u201C%1\u201D couldn\u2019t be saved using text encoding Western (ISO Latin 1).")
                .arg(QFileInfo(path).fileName());
    } else if (ListFileWriter::writeAtomically(path, *bytes, &error)) {
        // Success leaves here, so both kinds of failure share the report below.
        return path;
    }
    Utilities::LogError_showMsg(error, true);
    return path;
}
