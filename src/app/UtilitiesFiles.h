#pragma once
#include <QByteArray>
#include <QString>

// Program files and folders (class-level operations of Utilities, see
// Utilities.h). Every folder derives from the roots of Paths:
//   temporary folder  Paths::documents()/OrvantaTemp
//   product folder    Paths::productFolder()    (supplier.txt, Note1.txt ... Note6.txt)
//   data folder       Paths::dataFolder()       (the store, sent-list files)
//   cache folder      Paths::cacheHome()/FTWCaches (FTWCache)
class UtilitiesFiles {
public:
    // The temporary folder, created with its parents when nothing is at its
    // path. When it cannot be created the error is shown in an "Error" alert
    // and the answer is the empty text: callers must not write to it then.
    static QString getOrvantaTemp();
    // product folder/supplier.txt; the product folder is created first when missing.
    static QString getSupplierFile();
    // product folder/Note<column>.txt; the product folder is created first when missing.
    static QString getNoteFile(qint64 column);
    // A new sent-list file name: the local date and time of the Clock as
    // "yyyy-MM-dd HH:mm:ss" and the zone as "GMT", "GMT+1", "GMT-3" or
    // "GMT+5:30", then ".txt" ("2026-03-02 14:05:09 GMT+1.txt").
    static QString getSentFileWithoutPath();
    // The path of that name's last component in the data folder (the folder
    // is not created).
    static QString BuildSentFile(const QString& fileName);
    // Removes the file of that name from the data folder when it is readable.
    static void deleteSentFile(const QString& fileName);
    // Writes `bytes` beside `path` and moves them into place once whole, so a
    // failed write leaves an earlier file as it was. On failure the error is
    // shown ("The file “name” couldn’t be saved: …") and the answer is false.
    static bool writeWholeFileShowingFailure(const QString& path, const QByteArray& bytes);
};
