#pragma once
#include <QString>

// Every folder of the program derives from four roots, which follow the XDG
// variables (and ORVANTA_DOCUMENTS_DIR for the documents folder). The sandbox
// profile of `make run` and every test set their own roots.
class Paths {
public:
    struct Roots {
        QString dataHome;    // the user's application-support folder ($XDG_DATA_HOME)
        QString configHome;  // where the settings file lives ($XDG_CONFIG_HOME)
        QString cacheHome;   // the user's caches folder ($XDG_CACHE_HOME)
        QString documents;   // the user's Documents folder
    };

    static Roots rootsFromEnvironment();
    static void setRoots(const Roots& roots);
    static Roots roots();

    static QString applicationSupport();  // dataHome
    static QString dataFolder();          // dataHome/com.Nimbrel.Orvanta: store, sent lists, reports
    static QString productFolder();       // dataHome/Orvanta: supplier file, legacy note files
    static QString cacheHome();           // the caches folder
    static QString documents();
    static QString settingsFile();        // configHome/Nimbrel/Orvanta.conf
};
