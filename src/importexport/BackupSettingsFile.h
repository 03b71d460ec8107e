#pragma once
#include <QString>

// The settings member of a backup archive: the program's settings written
// out as a settings file of their own, and such a file read back into them.
// GUI thread (the settings store is shared with the running program).
class BackupSettingsFile {
public:
    // Writes every setting to a new settings file at `path`, leaving out the
    // keys the settings registry marks secret when `withoutSecrets` is set.
    // False with the reason in *why.
    static bool write(const QString& path, bool withoutSecrets, QString* why);

    // Whether `path` reads as a settings file. False with the reason in *why.
    static bool isReadable(const QString& path, QString* why);

    // Replaces the settings with those of the file at `path` and writes them
    // to disk; answers the result of that write. A file that does not read
    // changes nothing and answers false.
    //  - Restore: every setting goes except the secret ones the file does not
    //    hold and the program's own wiring (SettingsRegistry::isProgramWiring);
    //    then each key of the file is stored, the empty key and the wiring
    //    skipped: endpoints and maker keys keep the running program's values.
    //  - Exact: the settings become exactly the file's (putting back the
    //    settings kept before a restore).
    enum class Mode { Restore, Exact };
    static bool replaceSettings(const QString& path, Mode mode);
};
