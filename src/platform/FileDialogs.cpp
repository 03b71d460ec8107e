#include "platform/FileDialogs.h"

#include "platform/Dispatch.h"

#include <QDir>
#include <QFileDialog>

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
    return Dispatch::syncMainValue<QString>([&] { return fileDialogPresenter().ask(request); }, QString());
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
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::SaveFile;
    r.parent = parent;
    r.title = title;
    r.directory = directory;
    r.fileName = fileName;
    r.filter = filter;
    return ask(r);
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
        return QFileDialog::getSaveFileName(r.parent, r.title, start, r.filter);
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
