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
    QString suffix;     // save: the only file type ("txt"), added to a name without it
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
    static QString saveFile(QWidget* parent, const QString& title, const QString& directory = {},
                            const QString& fileName = {}, const QString& filter = {});
    static QString chooseFolder(QWidget* parent, const QString& title, const QString& directory = {});
    // A save panel whose only file type is `suffix` ("txt"): a chosen name
    // without it gets it, and when that makes the name of a file that exists,
    // the seller is asked whether to replace it, as the panel asks for a name
    // typed whole ("Cancel": an empty answer, as if the panel was cancelled).
    static QString saveFileOfType(QWidget* parent, const QString& title, const QString& directory,
                                  const QString& fileName, const QString& filter, const QString& suffix);

    // nullptr restores the QFileDialog presenter. The caller keeps ownership.
    static void install(FileDialogPresenter* presenter);

private:
    static QString ask(const FileDialogRequest& request);
};

// Test double: records every request and answers from a queue (cancel when
// the queue is empty). Installed for its lifetime.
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
