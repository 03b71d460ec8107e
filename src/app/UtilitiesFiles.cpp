#include "app/UtilitiesFiles.h"

#include "app/UtilitiesMessages.h"

#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

namespace {

bool somethingAt(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString productFolderCreated() {
    const QString folder = Paths::productFolder();
    if (!QFileInfo::exists(folder)) QDir().mkpath(folder);  // a failure shows in the file operation that follows
    return folder;
}

// The zone of a local time as "GMT", "GMT+1", "GMT-3" or "GMT+5:30".
QString gmtOffsetText(int offsetSeconds) {
    if (offsetSeconds == 0) return QStringLiteral("GMT");
    const QChar sign = offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int total = std::abs(offsetSeconds) / 60;
    const int hours = total / 60;
    const int minutes = total % 60;
    QString text = QStringLiteral("GMT") + sign + QString::number(hours);
    if (minutes != 0) text += QLatin1Char(':') + QString::number(minutes).rightJustified(2, QLatin1Char('0'));
    return text;
}

}  // namespace

QString UtilitiesFiles::getOrvantaTemp() {
    const QString path = Paths::documents() + QStringLiteral("/OrvantaTemp");
    if (somethingAt(path)) return path;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()), error);
    if (error || !QFileInfo(path).isDir()) {
        const QString reason =
            error ? QString::fromLocal8Bit(error.message().c_str()) : QStringLiteral("Unknown error");
        const QString message = QStringLiteral("The folder \u201C%1\u201D could not be created: %2.").arg(path, reason);
        UtilitiesMessages::ShowMessage_title_isError(message, QStringLiteral("Error"), true);
        return QStringLiteral("");
    }
    Log::write(QStringLiteral("Subfolder created successfully at: %1").arg(path));
    return path;
}

QString UtilitiesFiles::getSupplierFile() { return productFolderCreated() + QStringLiteral("/supplier.txt"); }

QString UtilitiesFiles::getNoteFile(qint64 column) {
    return productFolderCreated() + QStringLiteral("/Note%1.txt").arg(column);
}

QString UtilitiesFiles::getSentFileWithoutPath() {
    const QDateTime local = Clock::instance().now().toLocalTime();
    const QString stamp = QLocale::c().toString(local, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QStringLiteral("%1.txt").arg(stamp + QLatin1Char(' ') + gmtOffsetText(local.offsetFromUtc()));
}

QString UtilitiesFiles::BuildSentFile(const QString& fileName) {
    // Only the name's last component is joined to the folder: a stored name
    // never reaches outside the data folder.
    const QString path = Paths::dataFolder() + QLatin1Char('/') + QFileInfo(fileName).fileName();
    Log::write(QStringLiteral("BuildSentFile: '%1'").arg(path));
    return path;
}

void UtilitiesFiles::deleteSentFile(const QString& fileName) {
    const QString path = Paths::dataFolder() + QLatin1Char('/') + fileName;
    try {
        if (QFileInfo(path).isReadable()) {
            QFile::remove(path);
            Log::write(QStringLiteral("File Deleted: '%1'").arg(path));
        } else {
            Log::write(QStringLiteral("File is readonly: '%1'").arg(path));
        }
    } catch (const std::exception& e) {
        Log::write(QStringLiteral("PerformAfterSentFile: '%1'").arg(QString::fromUtf8(e.what())));
    }
}

bool UtilitiesFiles::writeWholeFileShowingFailure(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    QString failure;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        failure = file.errorString();
        file.cancelWriting();
    }
    Log::write(QStringLiteral("fileSaveError = %1").arg(failure.isEmpty() ? QStringLiteral("(null)") : failure));
    if (failure.isEmpty()) return true;
    UtilitiesMessages::LogError_showMsg(
        QStringLiteral("The file \u201C%1\u201D couldn\u2019t be saved: %2").arg(QFileInfo(path).fileName(), failure), true);
    return false;
}
