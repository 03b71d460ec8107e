#pragma once
#include <QString>

// The settings box packing reads and writes, spelled as stored. Read rule:
// the stored text through Utilities::getValue (a missing key reads as its
// default in the settings registry, empty for all of these). Writes are
// flushed at once.
class PackingSettings {
public:
    PackingSettings() = delete;

    // The box dialog: "1" ticks its check boxes.
    static bool printBoxId();
    static void setPrintBoxId(bool on);
    static bool rememberDimension();
    static void setRememberDimension(bool on);
    // Remembered dimensions ("%0.2f" texts).
    static QString rememberDimensionW();
    static QString rememberDimensionL();
    static QString rememberDimensionH();
    static void setRememberedDimensions(const QString& width, const QString& length, const QString& height);

    // The Keepa price-history service: base address and access key.
    static QString keepaApiBaseUrl();
    static QString keepaAccessKey();

    // The maker's help desk (https://<name>.zendesk.com, no trailing "/");
    // empty until supplied with the build.
    static QString helpDeskBaseURL();
};
