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
                              const QString& fileName, const QString& filter) {
    return saveFileOfType(parent, title, directory, fileName, filter, QString());
}

QString FileDialogs::saveFileOfType(QWidget* parent, const QString& title, const QString& directory,
                                    const QString& fileName, const QString& filter, const QString& suffix) {
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::SaveFile;
    r.parent = parent;
    r.title = title;
    r.directory = directory;
    r.fileName = fileName;
    r.filter = filter;
    r.suffix = suffix;
    QString path = ask(r);
    if (path.isEmpty() || suffix.isEmpty()) return path;
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0) return path;  // the panel asked
    path += QLatin1Char('.') + suffix;
    const QFileInfo chosen(path);
    if (!chosen.exists()) return path;
    AlertRequest question;
    question.message = QStringLiteral("\u201C%1\u201D already exists. Do you want to replace it?").arg(chosen.fileName());
    question.informative = QStringLiteral("A file with the same name already exists in \u201C%1\u201D. Replacing it will "
                                          "overwrite its current contents.")
                               .arg(chosen.absoluteDir().dirName());
    question.windowTitle = title;
    question.warning = true;
    question.buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")};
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

QString GuiFileDialogPresenter::ask(const FileDialogRequest& r) {
    switch (r.kind) {
    case FileDialogRequest::Kind::OpenFile:
        return QFileDialog::getOpenFileName(r.parent, r.title, r.directory, r.filter);
    case FileDialogRequest::Kind::SaveFile: {
        QString start = r.directory;
        if (!r.fileName.isEmpty()) start = start.isEmpty() ? r.fileName : QDir(start).filePath(r.fileName);
        if (r.suffix.isEmpty()) return QFileDialog::getSaveFileName(r.parent, r.title, start, r.filter);
        // The dialog adds the type itself and asks before replacing that file.
        QFileDialog dialog(r.parent, r.title, start, r.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(r.suffix);
        if (dialog.exec() != QDialog::Accepted) return {};
        return dialog.selectedFiles().value(0);
    }
    case FileDialogRequest::Kind::ChooseFolder:
        return QFileDialog::getExistingDirectory(r.parent, r.title, r.directory);
    }
    return {};
}

ScriptedFileDialogs::ScriptedFileDialogs() { FileDialogs::install(this); }
ScriptedFileDialogs::~ScriptedFileDialogs() { FileDialogs::install(nullptr); }

void ScriptedFileDialogs::answer(const QString& path) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(path);
}

QString ScriptedFileDialogs::ask(const FileDialogRequest& request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    if (m_answers.empty()) return {};
    QString a = m_answers.front();
    m_answers.pop_front();
    return a;
}

std::vector<FileDialogRequest> ScriptedFileDialogs::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}
