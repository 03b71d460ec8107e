#pragma once
#include <QString>

// An error of the object store: the same shape as the platform error the
// rest of the program reports (domain, code, description, failure reason and
// the text of an underlying error).
struct StoreError {
    static inline const QString kCocoaDomain = QStringLiteral("NSCocoaErrorDomain");
    static inline const QString kOpenDomain = QStringLiteral("YOUR_ERROR_DOMAIN");

    // A value that does not fit its attribute (wrong kind, out of range).
    static constexpr qint64 kValidation = 1550;
    // A merge conflict between a child context and its parent.
    static constexpr qint64 kMergeConflict = 133020;
    // Writing the store failed for a reason other than the ones below.
    static constexpr qint64 kSaveFailed = 134030;
    // A row changed in the store underneath the context that saves it.
    static constexpr qint64 kSaveConflicts = 134050;
    // A fetch or another request the store could not run.
    static constexpr qint64 kStoreFailed = 134060;
    // The database stayed busy or locked.
    static constexpr qint64 kStoreTimeout = 134090;
    // The store could not be opened.
    static constexpr qint64 kOpenFailed = 9999;

    QString domain;
    qint64 code = 0;
    QString description;
    QString failureReason;
    QString underlying;

    bool isNull() const { return code == 0 && domain.isEmpty(); }
    void clear() { *this = StoreError(); }

    static StoreError cocoa(qint64 code, const QString& description, const QString& reason = QString(),
                            const QString& underlying = QString());

    // A request that did not run because the program exits (a worker's hop to
    // the main context is refused then). Not a fault of the store: background
    // work that meets it ends quietly.
    static StoreError exiting();
    bool isExiting() const;

    // The text the log shows for "%@": domain, code, description and details.
    QString toString() const;
};
