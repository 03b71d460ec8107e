/*
 * Runs the open, save and folder dialogs through an exchangeable presenter. The static calls fill
 * a request, and ask() carries it to the GUI thread, where either the installed presenter or the
 * Qt one answers it. Both the Qt save panel and the scripted one pass the typed name through
 * acceptSaveName(), which settles the file type and the replace question. The pointer to the
 * installed presenter is shared state behind a mutex.
 */
#include "platform/FileDialogs.h"

#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/SteadyWindows.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
std::mutex g_fileDialogsMutex;
FileDialogPresenter* g_fileDialogPresenter = nullptr;

// The lock covers just the choice of presenter and is gone before the dialog runs, so an open
// dialog does not block install(). An installed presenter must therefore outlive any ask() still
// running on it.
FileDialogPresenter& fileDialogPresenter() {
    static GuiFileDialogPresenter gui;
    std::lock_guard lock(g_fileDialogsMutex);
    return g_fileDialogPresenter ? *g_fileDialogPresenter : gui;
}
}  // namespace

QString FileDialogs::ask(const FileDialogRequest& request) {
    return Dispatch::syncMainValue<QString>(
        [&] {
            // A modal run like any other: the window it opens over holds still until it returns.
            SteadyWindows::Frame frame(SteadyWindows::FrameKind::Dialog);
            return fileDialogPresenter().ask(request);
        },
        QString());
}

QString FileDialogs::openFile(QWidget* parent, const QString& title, const QString& directory, const QString& filter) {
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::OpenFile;
    r.parent = parent;
    r.title = title;
    r.directory = directory;
    r.filter = filter;
    return ask(r);
}

QString FileDialogs::saveFile(QWidget* parent, const QString& title, const QString& directory,
                              const QString& fileName, const QString& filter, const QString& suffix) {
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::SaveFile;
    r.parent = parent;
    r.title = title;
    r.directory = directory;
    r.fileName = fileName;
    r.filter = filter;
    r.suffix = suffix;
    return ask(r);
}

// With suffix "txt", "notes" becomes "notes.txt", "notes.csv" becomes "notes.csv.txt" and
// "notes.TXT" stays as typed, because the comparison ignores case. An empty suffix leaves the name
// alone.
QString FileDialogs::acceptSaveName(const FileDialogRequest& request, const QString& typed) {
    if (typed.isEmpty()) return {};
    QString path = typed;
    // The panel's only type: a name with another one (or none) gets it.
    if (!request.suffix.isEmpty() && QFileInfo(path).suffix().compare(request.suffix, Qt::CaseInsensitive) != 0) {
        path += QLatin1Char('.') + request.suffix;
    }
    // The check follows the suffix step so that the question concerns the file that would really
    // be overwritten: typing "notes" asks about an existing "notes.txt".
    const QFileInfo chosen(path);
    if (!chosen.exists()) return path;
    AlertRequest question;
    question.message = QStringLiteral("\u201C%1\u201D already exists. Do you want to replace it?").arg(chosen.fileName());
    question.informative = QStringLiteral("A file with the same name already exists in \u201C%1\u201D. Replacing it will "
                                          "overwrite its current contents.")
                               .arg(chosen.absoluteDir().dirName());
    question.windowTitle = request.title;
    question.warning = true;
    question.buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")};
    // Any answer other than the first button, Replace, counts as a refusal.
    return Alerts::run(question) == kAlertFirstButton ? path : QString();
}

QString FileDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& directory) {
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::ChooseFolder;
    r.parent = parent;
    r.title = title;
    r.directory = directory;
    return ask(r);
}

void FileDialogs::install(FileDialogPresenter* p) {
    std::lock_guard lock(g_fileDialogsMutex);
    g_fileDialogPresenter = p;
}

namespace {
// Qt's own panel: a native one answers the name as typed and gets the type
// added only after it closed, past its replace question.
class SavePanel : public QFileDialog {
public:
    SavePanel(const FileDialogRequest& request, const QString& start)
        : QFileDialog(request.parent, request.title, start, request.filter), m_request(request) {
        setAcceptMode(QFileDialog::AcceptSave);
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite);  // asked below, of the name with its type
        setDefaultSuffix(request.suffix);
    }
    QString chosen() const { return m_chosen; }

    // Closes the panel through QDialog::accept() once a name is settled, bypassing QFileDialog's
    // own handling of the typed name. When the seller declines to replace a file, nothing is
    // accepted and the panel stays open.
    void accept() override {
        // value(0) yields an empty text when nothing is selected, where at(0) would be out of
        // range.
        const QString typed = selectedFiles().value(0);
        if (typed.isEmpty() || QFileInfo(typed).isDir()) {
            QFileDialog::accept();  // opens the folder
            return;
        }
        m_chosen = FileDialogs::acceptSaveName(m_request, typed);
        if (!m_chosen.isEmpty()) QDialog::accept();
    }

private:
    FileDialogRequest m_request;
    QString m_chosen;
};
}  // namespace

QString GuiFileDialogPresenter::ask(const FileDialogRequest& r) {
    switch (r.kind) {
    case FileDialogRequest::Kind::OpenFile:
        return QFileDialog::getOpenFileName(r.parent, r.title, r.directory, r.filter);
    case FileDialogRequest::Kind::SaveFile: {
        QString start = r.directory;
        // Joins folder and suggested name into one start path: "/data" and "notes.txt" give
        // "/data/notes.txt", which opens the folder with the name filled in. Without a folder the
        // bare name is passed.
        if (!r.fileName.isEmpty()) start = start.isEmpty() ? r.fileName : QDir(start).filePath(r.fileName);
        SavePanel panel(r, start);
        if (panel.exec() != QDialog::Accepted) return {};
        // Returns the name settled in accept(), not selectedFiles(), which may lack the added
        // type.
        return panel.chosen();
    }
    case FileDialogRequest::Kind::ChooseFolder:
        return QFileDialog::getExistingDirectory(r.parent, r.title, r.directory);
    }
    return {};
}

ScriptedFileDialogs::ScriptedFileDialogs() { FileDialogs::install(this); }
// Goes back to the Qt presenter, not to one that was installed before this object.
ScriptedFileDialogs::~ScriptedFileDialogs() { FileDialogs::install(nullptr); }

void ScriptedFileDialogs::answer(const QString& path) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(path);
}

// Records the request once, then takes answers until one is accepted. If "a" is declined because
// "a.txt" exists and "b" is next, the result is "b.txt" from a single recorded request. The mutex
// is released before acceptSaveName(), which may run an alert, so answer() and requests() stay
// usable meanwhile.
QString ScriptedFileDialogs::ask(const FileDialogRequest& request) {
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    for (;;) {
        QString typed;
        {
            std::lock_guard lock(m_mutex);
            // Also ends the loop after a declined replace with no answer left, which then counts
            // as a cancel.
            if (m_answers.empty()) return {};
            typed = m_answers.front();
            m_answers.pop_front();
        }
        if (request.kind != FileDialogRequest::Kind::SaveFile || typed.isEmpty()) return typed;
        const QString accepted = FileDialogs::acceptSaveName(request, typed);
        if (!accepted.isEmpty()) return accepted;
    }
}

std::vector<FileDialogRequest> ScriptedFileDialogs::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}
