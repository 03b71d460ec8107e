#pragma once
#include "platform/FileDialogs.h"

#include <QString>
#include <QTimer>

class QFileDialog;

// Works the program's real save panel (Qt's file dialog) as the seller does,
// each time one opens while this is installed: goes to `folder`, types
// `name` into the panel's name field and presses its Save button. When the
// panel is still open after that (the seller did not want to replace a
// file), its Cancel button is pressed. Installs the real presenter for its
// lifetime.
class SavePanelDriver {
public:
    SavePanelDriver(QString folder, QString name);
    ~SavePanelDriver();
    SavePanelDriver(const SavePanelDriver&) = delete;
    SavePanelDriver& operator=(const SavePanelDriver&) = delete;

    int panelsOpened() const { return m_opened; }
    // Whether the last panel stayed open after its Save button was pressed.
    bool stayedOpenAfterSave() const { return m_stayedOpen; }
    QString lastTitle() const { return m_title; }

private:
    void work(QFileDialog& panel);

    QString m_folder;
    QString m_name;
    GuiFileDialogPresenter m_gui;
    QTimer m_poll;
    QFileDialog* m_current = nullptr;
    int m_opened = 0;
    bool m_stayedOpen = false;
    QString m_title;
};
