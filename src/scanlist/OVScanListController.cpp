#include "scanlist/OVScanListController.h"

#include "app/AppDelegate.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>

OVScanListController::OVScanListController(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("OVScanListController"));
    auto* placeholder = new QLabel(tr("The scan list appears here."), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    buildMenus();
    // Loading the main screen opens the store.
    if (AppDelegate* app = AppDelegate::shared()) m_context = app->managedObjectContext();
}

void OVScanListController::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* save = file->addAction(tr("&Save"), this, [] {
        if (AppDelegate* app = AppDelegate::shared()) app->saveAction();
    });
    save->setObjectName(QStringLiteral("saveAction"));
    save->setShortcut(QKeySequence::Save);
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit Orvanta"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence::Quit);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* updates = help->addAction(tr("Check for Updates..."), this, [] {
        if (AppDelegate* app = AppDelegate::shared()) app->doCheckForUpdates();
    });
    updates->setObjectName(QStringLiteral("doCheckForUpdates"));
    QAction* about = help->addAction(tr("About Orvanta"), this, [] {
        if (AppDelegate* app = AppDelegate::shared()) app->openAboutWindow();
    });
    about->setObjectName(QStringLiteral("openAboutWindow"));
}
