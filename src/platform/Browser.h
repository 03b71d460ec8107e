#pragma once
#include <QList>
#include <QUrl>

#include <mutex>

// Opens an address in the user's default browser.
class BrowserOpener {
public:
    virtual ~BrowserOpener() = default;
    virtual bool open(const QUrl& url) = 0;
};

// QDesktopServices on the GUI thread.
class DesktopBrowser : public BrowserOpener {
public:
    bool open(const QUrl& url) override;
};

class Browser {
public:
    // Answers whether the address was handed to the browser. An empty or
    // invalid address is refused with a log line.
    static bool open(const QUrl& url);
    // Opens a file the program has just written (a report, a label sheet) in
    // the program the desktop gives its kind. When none opens it, the user is
    // told where the file was saved, so it can be opened by hand.
    static bool openFile(const QString& path);
    // nullptr restores the desktop browser. The caller keeps ownership.
    static void install(BrowserOpener* opener);
};

// Test double: records the addresses and answers `result`. Installed for its lifetime.
class RecordingBrowser : public BrowserOpener {
public:
    RecordingBrowser();
    ~RecordingBrowser() override;
    bool open(const QUrl& url) override;
    QList<QUrl> opened() const;
    void setResult(bool result);

private:
    mutable std::mutex m_mutex;
    QList<QUrl> m_opened;
    bool m_result = true;
};
