#pragma once
#include <QString>
#include <QVariant>

class Settings;

// The base of the settings classes. Each folder has one, with one typed
// accessor per key, the key spelt exactly as it is stored ("SKULenght",
// "MiltiListingOption"): AppSettings (src/app), AccountSettings (src/spapi),
// CatalogSettings (src/catalog), FeedSettings (src/feeds), ScanListSettings
// (src/scanlist), MFTicketSettings (src/mftickets), PrintingSettings (src/printing),
// PreferencesSettings and ShipFromSettings (src/preferences), HelpDeskSettings
// (src/support), GoogleDriveSettings (src/importexport). A key belongs
// to one class only: the one of the lowest folder that reads it. Window code
// calls the accessors and never spells a key. Every default, and every value
// a seed writes, comes from SettingsRegistry.
//
// Read rules. Each accessor's comment names the one it follows:
// - text: the stored text; a missing key reads as the empty text (as
//   Utilities::getValue). A number reads as its plain decimal text, a stored
//   boolean as "1" or "0".
// - text or default: the stored text, also when it is empty; a missing key
//   reads as its registry default.
// - endpoint: the stored text when it is not empty (blanks trimmed), else the
//   registry default (a remote base address).
// - exactly "1": on only when the text is "1"; "true", "YES", "Y", "01" and a
//   missing key are off.
// - reads as true: a stored boolean true, or a text that, after leading
//   blanks, an optional sign and leading zeros, begins with Y, y, T, t or a
//   digit 1 to 9 ("1", "true", "YES", "Y"); "0", "" and a missing key are off.
// - boolean value: "YES" or "true" in any letter case, or a text whose
//   leading whole number is not 0 ("1"); "Y", "0", "" and a missing key are
//   off (Settings::boolValue).
// - whole number: the leading whole number of the text ("12abc" is 12); 0
//   when there is none or the key is missing.
// - whole number of the text or default: as whole number, of the text that
//   "text or default" reads.
// - number not 0: the text that "text or default" reads, blanks trimmed, is
//   a number other than 0 ("1", "2", "0.5"); "0", "", "YES", "true" are off.
//
// Writes keep the stored forms that the program has always written: texts as
// given (a null text is stored as the empty text, never as a missing key),
// booleans as "1"/"0", whole numbers as plain decimal text. So a settings
// file written by an earlier version reads the same.
//
// Any thread (Settings serialises every access).
class SettingsGroup {
public:
    // The settings store read and written.
    Settings& store() const { return m_store; }
    // Writes pending changes through to the file; false when it cannot be written.
    bool sync();

protected:
    explicit SettingsGroup(Settings& store);
    // The program's own settings store.
    SettingsGroup();

    bool contains(const char* key) const;
    QString text(const char* key) const;
    QString textOrDefault(const char* key) const;
    QString endpoint(const char* key) const;
    bool isExactlyOne(const char* key) const;
    bool readsAsTrue(const char* key) const;
    bool booleanValue(const char* key) const;
    qint64 wholeNumber(const char* key) const;
    qint64 wholeNumberOrDefault(const char* key) const;
    bool numberNotZero(const char* key) const;

    // The key's registry default.
    static QString defaultOf(const char* key);

    // Stores a text as given (null as empty), a boolean as "1"/"0", a whole number as its decimal text.
    void writeText(const char* key, const QString& value);
    void writeBool(const char* key, bool value);
    void writeNumber(const char* key, qint64 value);
    // Stores the key's registry default.
    void writeDefault(const char* key);
    // Seeds the key with its registry default when it is missing; when
    // `alsoWhenEmpty`, also when it is stored as the empty text.
    void seed(const char* key, bool alsoWhenEmpty);

private:
    Settings& m_store;
};
