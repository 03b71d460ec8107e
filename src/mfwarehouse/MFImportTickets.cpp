#include "mfwarehouse/MFImportTickets.h"

#include "app/Utilities.h"
#include "app/store/StoreEntities.h"
#include "mfwarehouse/TicketImportFile.h"
#include "platform/BusyPanel.h"
#include "mftickets/MFTicketAPI.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Modal.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {
constexpr int kImportDrawPauseMs = 500;
const QString kImportTitle = QStringLiteral("Import Ticket");
}  // namespace

MFImportTickets::MFImportTickets(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MFImportTickets"));
    setWindowTitle(tr("Import Tickets"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(tr("File:"), this));
    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    cmdSelectFile = new QPushButton(tr("Select..."), this);
    cmdSelectFile->setObjectName(QStringLiteral("cmdSelectFile"));
    cmdSelectFile->setAutoDefault(false);
    fileRow->addWidget(txtFile, 1);
    fileRow->addWidget(cmdSelectFile);
    layout->addLayout(fileRow);
    chkOverwrite = new QCheckBox(tr("Overwrite tickets that already exist"), this);
    chkOverwrite->setObjectName(QStringLiteral("chkOverwrite"));
    layout->addWidget(chkOverwrite);
    boxInprogress = new BusyPanel(this);
    layout->addWidget(boxInprogress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdClose = new QPushButton(tr("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdImport = new QPushButton(tr("Import"), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdImport->setDefault(true);
    buttons->addWidget(cmdClose);
    buttons->addWidget(cmdImport);
    layout->addLayout(buttons);
    connect(cmdSelectFile, &QPushButton::clicked, this, [this] { cmdSelectFileClicked(); });
    connect(cmdImport, &QPushButton::clicked, this, [this] { cmdImportLicked(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClicked(); });
    Modal::keepReturnOnDefaultButton(*this);
    controlStatus(false);
}

MFImportTickets::~MFImportTickets() = default;

void MFImportTickets::controlStatus(bool busy) {
    boxInprogress->setBusy(busy);
    cmdSelectFile->setEnabled(!busy);
    cmdImport->setEnabled(!busy);
    cmdClose->setEnabled(!busy);
}

void MFImportTickets::cmdSelectFileClicked() {
    const QString path =
        FileDialogs::openFile(this, QStringLiteral("Select a Text File"), QString(), QStringLiteral("Text files (*.txt)"));
    if (!path.isEmpty()) txtFile->setText(path);
}

void MFImportTickets::cmdCloseClicked() {
    m_action = 0;
    done(QDialog::Rejected);
}

void MFImportTickets::reject() { cmdCloseClicked(); }

QString MFImportTickets::successText() {
    return QStringLiteral("Tickets has been imported into the server successfully.") + QStringLiteral("\n\nNotes:\n") +
           QStringLiteral("- The 'Current Shelf Count #' in locations were updated\n") +
           QStringLiteral("- You should update 'Current Ticket #' manually for generating next ticket number.\n"
                          "Click Settings -> Tickets");
}

void MFImportTickets::cmdImportLicked() {
    const QString path = txtFile->text();
    if (path.isEmpty()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Please select a text-tab-separated file to import"),
                                             QStringLiteral("Invalid"), true);
        txtFile->setFocus();
        return;
    }
    try {
        boxInprogress->setStatus(QStringLiteral("Importing ..."));
        controlStatus(true);
        Dispatch::pumpFor(kImportDrawPauseMs);

        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            controlStatus(false);
            return;
        }
        const TicketImportFile::Result read = TicketImportFile::read(file.readAll());
        if (read.problem != TicketImportFile::Problem::None) {
            controlStatus(false);
            Utilities::ShowMessage_title_isError(TicketImportFile::message(read.problem, path),
                                                 read.problem == TicketImportFile::Problem::NotUtf8 ? kImportTitle
                                                                                                     : QStringLiteral("Invalid"),
                                                 true);
            return;
        }

        MFTicketAPI api = MFTicketAPI::InitUsingDefaultAccount();
        const bool overwrite = chkOverwrite->isChecked();
        const QDateTime importTime = Clock::instance().now();
        int imported = 0;
        int refusedIds = 0;
        QString refusal;  // the server's text for a group it refused
        std::vector<std::unique_ptr<Tickets>> pending;
        auto send = [&]() -> bool {
            QList<Tickets*> group;
            for (const auto& t : pending) group.append(t.get());
            const SaveTicketResult result = api.SaveTickets_overwrite(group, overwrite);
            if (!result.status.isEmpty()) {
                refusal = result.status;
                return false;
            }
            // The ids the server lists were not stored.
            const QSet<QString> notTaken(result.errorids.begin(), result.errorids.end());
            for (const auto& t : pending) {
                if (notTaken.contains(t->id())) {
                    ++refusedIds;
                } else {
                    ++imported;
                }
            }
            pending.clear();
            return true;
        };
        for (const TicketImportFile::Line& line : read.lines) {
            auto ticket = std::make_unique<Tickets>();
            ticket->setId(Utilities::getNewId());
            ticket->setGenerated_date(importTime);
            ticket->setLocationid(line.locationid);
            ticket->setSku(line.sku);
            ticket->setAsin(line.asin);
            ticket->setTicket_number(line.ticket_number);
            ticket->setProductname(line.productname);
            ticket->setCondition(line.condition);
            pending.push_back(std::move(ticket));
            if (int(pending.size()) >= kGroupSize && !send()) break;
        }
        if (refusal.isEmpty() && !pending.empty()) send();

        controlStatus(false);
        QString message;
        if (read.lines.isEmpty()) {
            message = QStringLiteral("No ticket to import");
        } else if (!refusal.isEmpty()) {
            message = QStringLiteral("%1\n\n%2 of %3 tickets were imported before the server refused the rest.")
                          .arg(refusal, QString::number(imported), QString::number(read.lines.size()));
        } else if (refusedIds > 0) {
            message = QStringLiteral("%1 of %2 tickets were imported into the server. The server refused %3 tickets "
                                     "whose numbers it holds already (tick the overwrite box to replace them).")
                          .arg(imported)
                          .arg(read.lines.size())
                          .arg(refusedIds);
        } else {
            message = successText();
        }
        Utilities::ShowMessage_title_isError(message, kImportTitle, true);
        m_action = 1;
        done(QDialog::Accepted);
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    controlStatus(false);
}
