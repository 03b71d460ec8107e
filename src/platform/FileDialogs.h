#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <mutex>
#include <vector>

struct FileDialogRequest {
    enum class Kind { OpenFile, SaveFile, ChooseFolder };
    Kind kind = Kind::OpenFile;
    QPointer<QWidget> parent;
    QString title;
    QString directory;  // where the dialog starts
    QString fileName;   // the suggested name (save)
    QString filter;     // Qt's form: "Text files (*.txt);;All files (*)"
    QString suffix;     // save: the only file type ("txt")
};

// Asks for a file or folder; answers the chosen path, or an empty text when
// the user cancelled. Always called on the GUI thread.
class FileDialogPresenter {
public:
    virtual ~FileDialogPresenter() = default;
    virtual QString ask(const FileDialogRequest& request) = 0;
};

// QFileDialog.
class GuiFileDialogPresenter : public FileDialogPresenter {
public:
    QString ask(const FileDialogRequest& request) override;
};

// The open, save and folder dialogs of the program. Callable from any thread
// (a synchronous hop to the GUI thread); an empty answer means cancelled.
class FileDialogs {
public:
    static QString openFile(QWidget* parent, const QString& title, const QString& directory = {},
                            const QString& filter = {});
    // The save panel. Its only file type is `suffix` ("txt"): a name typed
    // without it gets it before the panel takes the name, and when that is a
    // file that exists the seller is asked whether to replace it ("Cancel"
    // keeps the panel open for another name). Answers the full name.
    static QString saveFile(QWidget* parent, const QString& title, const QString& directory,
                            const QString& fileName, const QString& filter, const QString& suffix);
    static QString chooseFolder(QWidget* parent, const QString& title, const QString& directory = {});

    // The name a save panel takes for what the seller typed (and confirmed),
    // or an empty text when the panel must stay open: the seller did not
    // want to replace the file of that name. Every presenter's save panel
    // answers through it.
    static QString acceptSaveName(const FileDialogRequest& request, const QString& typed);

    // nullptr restores the QFileDialog presenter. The caller keeps ownership.
    static void install(FileDialogPresenter* presenter);

private:
    static QString ask(const FileDialogRequest& request);
};

// Test double: records every request and answers from a queue (cancel when
// the queue is empty). Installed for its lifetime. A save panel's answer is
// what the seller types into it: the panel adds the type and asks before it
// replaces a file, as the real one does; a declined replace leaves the panel
// open for the next answer.
class ScriptedFileDialogs : public FileDialogPresenter {
public:
    ScriptedFileDialogs();
    ~ScriptedFileDialogs() override;

    void answer(const QString& path);  // queue one answer ("" = cancel)
    QString ask(const FileDialogRequest& request) override;
    std::vector<FileDialogRequest> requests() const;

private:
    mutable std::mutex m_mutex;
    std::deque<QString> m_answers;
    std::vector<FileDialogRequest> m_requests;
};
