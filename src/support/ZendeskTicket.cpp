/*
 * Runs the support form from filling it to sending it. runModal() loads the stored name, e-mail
 * and preset file, and cmdSubmitClicked() then drives everything else: checks, confirmation,
 * optional backup, uploads, and last the ticket, which carries the upload tokens gathered on the
 * way. Each step can stop the submission by returning early, and a scope guard then ends the busy
 * state and stores the name and e-mail. Widgets are read on the window's side, and the calls that
 * go to the help desk receive copies.
 */
#include "support/ZendeskTicket.h"

#include "app/Utilities.h"
#include "catalog/CenterWindow.h"
#include "importexport/BackupRestore.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FileDialogs.h"
#include "platform/Log.h"
#include "platform/Modal.h"
#include "platform/ProgressSpinner.h"
#include "support/HelpDeskClient.h"
#include "support/HelpDeskSettings.h"
#include "platform/LinkLabel.h"
#include "support/ZenDeskTicketSuccess.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Returns the pointer it was given with its own type, so a control can be created, named and
// stored in a single expression.
template <class W>
W* ticketControl(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Runs `work` whatever way the scope is left.
template <class F>
struct AtExit {
    // Called from the destructor, so an early return in the enclosing function cannot skip it.
    // Whatever the callable captures must still be alive at that point.
    F work;
    ~AtExit() { work(); }
};
// Lets AtExit be written with just a lambda in braces; the lambda's type has no name that could be
// given as the template argument.
template <class F>
AtExit(F) -> AtExit<F>;

}  // namespace

// Builds the controls and connects the buttons, but loads no data: the stored values and the
// preset file arrive in windowDidLoad().
ZendeskTicket::ZendeskTicket(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZendeskTicket"));
    setWindowTitle(tr("Support Ticket"));

    auto* layout = new QVBoxLayout(this);
    lblVisitHelp = ticketControl(new QLabel(this), "lblVisitHelp");
    layout->addWidget(lblVisitHelp);

    auto* form = new QGridLayout;
    txtYourName = ticketControl(new QLineEdit(this), "txtYourName");
    txtEmail = ticketControl(new QLineEdit(this), "txtEmail");
    txtContent = ticketControl(new QPlainTextEdit(this), "txtContent");
    txtFile1 = ticketControl(new QLineEdit(this), "txtFile1");
    txtFile2 = ticketControl(new QLineEdit(this), "txtFile2");
    cmdSelect1 = ticketControl(new QPushButton(tr("Browse..."), this), "cmdSelect1");
    cmdSelect2 = ticketControl(new QPushButton(tr("Browse..."), this), "cmdSelect2");
    chkConfirm = ticketControl(new QCheckBox(tr("Send a backup of my Orvanta data (no passwords or keys)"), this),
                               "chkConfirm");
    form->addWidget(new QLabel(tr("Your name:"), this), 0, 0);
    // Spans columns 1 and 2, because the attachment rows below need column 2 for their Browse
    // buttons.
    form->addWidget(txtYourName, 0, 1, 1, 2);
    form->addWidget(new QLabel(tr("Your e-mail:"), this), 1, 0);
    form->addWidget(txtEmail, 1, 1, 1, 2);
    form->addWidget(new QLabel(tr("How can we help?"), this), 2, 0, Qt::AlignTop);
    form->addWidget(txtContent, 2, 1, 1, 2);
    form->addWidget(new QLabel(tr("Attachment 1:"), this), 3, 0);
    form->addWidget(txtFile1, 3, 1);
    form->addWidget(cmdSelect1, 3, 2);
    form->addWidget(new QLabel(tr("Attachment 2:"), this), 4, 0);
    form->addWidget(txtFile2, 4, 1);
    form->addWidget(cmdSelect2, 4, 2);
    form->addWidget(chkConfirm, 5, 1, 1, 2);
    form->setColumnStretch(1, 1);
    // The description row takes the spare height when the window grows; the other rows keep
    // theirs.
    form->setRowStretch(2, 1);
    layout->addLayout(form, 1);

    boxInprogress = ticketControl(new QFrame(this), "boxInprogress");
    boxInprogress->setFrameShape(QFrame::StyledPanel);
    // The spinner and the status text are children of the box, so showing or hiding the box is
    // enough for all three.
    auto* busy = new QHBoxLayout(boxInprogress);
    progressIcon = ticketControl(new ProgressSpinner(boxInprogress), "progressIcon");
    lblCurrentProcessStatus = ticketControl(new QLabel(boxInprogress), "lblCurrentProcessStatus");
    lblCurrentProcessStatus->setWordWrap(true);
    busy->addWidget(progressIcon);
    busy->addWidget(lblCurrentProcessStatus, 1);
    layout->addWidget(boxInprogress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdCancel = ticketControl(new QPushButton(tr("Cancel"), this), "cmdCancel");
    cmdSubmit = ticketControl(new QPushButton(tr("Submit"), this), "cmdSubmit");
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a line edit
    // would then click one of them. With this off, a ticket is submitted or cancelled only by
    // using the button itself.
    for (QPushButton* button : {cmdSelect1, cmdSelect2, cmdCancel, cmdSubmit}) button->setAutoDefault(false);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdSubmit);
    layout->addLayout(buttons);

    connect(cmdSubmit, &QPushButton::clicked, this, &ZendeskTicket::cmdSubmitClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &ZendeskTicket::cmdCancelClick);
    connect(cmdSelect1, &QPushButton::clicked, this, &ZendeskTicket::clickFile1);
    connect(cmdSelect2, &QPushButton::clicked, this, &ZendeskTicket::clickFile2);
    resize(620, 520);
}

// Only remembers the path. windowDidLoad() puts it into the field, so a call after runModal() has
// started has no visible effect.
void ZendeskTicket::addFile(const QString& path) { defaultFile1 = path; }

int ZendeskTicket::runModal() {
    windowDidLoad();
    return Modal::run(*this);
}

void ZendeskTicket::windowDidLoad() {
    centerWindowOnScreen(this);
    // The description a little larger, with room round the text.
    QFont font = txtContent->font();
    // Added to the font the control has now, so loading the same window a second time would
    // enlarge the text by another 2 points.
    font.setPointSizeF(font.pointSizeF() + 2);
    txtContent->setFont(font);
    txtContent->document()->setDocumentMargin(10);
    txtContent->setContentsMargins(10, 10, 10, 10);
    STAWatchVideo();
    const HelpDeskSettings settings;
    txtYourName->setText(settings.zenDeskName());
    txtEmail->setText(settings.zenDeskEmail());
    if (!defaultFile1.isEmpty()) txtFile1->setText(defaultFile1);
}

void ZendeskTicket::STAWatchVideo() {
    showLinkLabel(lblVisitHelp, QStringLiteral("Click Here to Visit our Frequently Asked Questions"),
                    HelpDeskSettings().helpCenterURL());
    // Drawn above its neighbours while shown.
    boxInprogress->raise();
    boxInprogress->hide();
}

void ZendeskTicket::controlStatus(bool busy) {
    // Kept as well as disabling the buttons, because Escape and the title bar do not go through
    // them; reject() reads this flag.
    m_busy = busy;
    if (busy) {
        progressIcon->startAnimation();
        boxInprogress->show();
        boxInprogress->raise();
    } else {
        progressIcon->stopAnimation();
        boxInprogress->hide();
    }
    // Cancel is disabled too, so a submission that has begun runs to its end or to its first
    // failure.
    for (QPushButton* button : {cmdSelect1, cmdSelect2, cmdSubmit, cmdCancel}) button->setEnabled(!busy);
}

void ZendeskTicket::focus(QWidget* field) {
    field->setFocus();
    // Selecting the text lets the user type straight over a wrong entry. Controls that are not
    // line edits only get the focus.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

bool ZendeskTicket::isValid() {
    // Shows the message and returns false, so a failed check can report and leave in one
    // statement. The field is focused before the call and is ready once the message has closed.
    auto invalid = [](const QString& message) {
        Utilities::ShowMessage_title_isError(message, QStringLiteral("Invalid"), true);
        return false;
    };
    if (Utilities::TrimString(txtYourName->text()).isEmpty()) {
        focus(txtYourName);
        return invalid(QStringLiteral("Please enter your name"));
    }
    // The field keeps the trimmed address whatever follows.
    txtEmail->setText(Utilities::TrimString(txtEmail->text()));
    if (txtEmail->text().isEmpty()) {
        focus(txtEmail);
        return invalid(QStringLiteral("Please enter your email"));
    }
    if (!isValidEmail(txtEmail->text())) {
        focus(txtEmail);
        return invalid(QStringLiteral("Email is not valid"));
    }
    if (Utilities::TrimString(txtContent->toPlainText()).isEmpty()) {
        return invalid(QStringLiteral("Please enter the details of your request"));
    }
    // Both attachments are optional, and an empty field passes. Existence is tested before size,
    // so a mistyped path is reported as inaccessible and the size check gets only a path that
    // names a file.
    for (QLineEdit* field : {txtFile1, txtFile2}) {
        const QString path = Utilities::TrimString(field->text());
        if (!path.isEmpty() && !isValidFileAtPath(path)) {
            focus(field);
            return invalid(QStringLiteral("Cannot access: %1").arg(path));
        }
        // Refused before anything is read or sent.
        if (!path.isEmpty() && HelpDeskClient::isTooLarge(path)) {
            focus(field);
            return invalid(HelpDeskClient::tooLargeMessage(path));
        }
    }
    return true;
}

bool ZendeskTicket::isValidEmail(const QString& text) {
    if (text.isEmpty()) return false;
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}")));
    return pattern.match(text).hasMatch();
}

bool ZendeskTicket::isValidFileAtPath(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // A symbolic link is judged by its target: a link to a folder or to nothing is refused.
    return info.exists() && !info.isDir();
}

QString ZendeskTicket::getOrvantaData() {
    const QString folder = Utilities::getOrvantaTemp();
    // The C locale keeps the digits plain whatever the user's language. Local time 5 March 2026,
    // 14:07:09 gives 03052026140709, and so the file name MAC_03052026140709.orvanta.
    const QString time = QLocale::c().toString(Clock::instance().now().toLocalTime(), QStringLiteral("MMddyyyyHHmmss"));
    Log::write(time);
    const QString path = folder + QStringLiteral("/MAC_%1.orvanta").arg(time);
    // The folder is tested first: with an empty one the path would begin at "/" and point to the
    // root of the disk, so no backup is attempted.
    if (folder.isEmpty() || !BackupRestore::doBackup_forSupport(QUrl::fromLocalFile(path), true)) {
        Utilities::ShowMessage_title_isError(QStringLiteral("Cannot backup data"), QStringLiteral("Backup"), true);
        return QStringLiteral("");
    }
    return path;
}

ZendeskResponse ZendeskTicket::uploadOrvantaFile(const QString& path) {
    // The path is captured by value, so the work does not depend on the caller's string.
    return Dispatch::runWaiting<ZendeskResponse>([path] { return HelpDeskClient::uploadFile(path); });
}

// Gathers all the form's values here, before the work is handed over, so that the work itself
// touches no widget. The description goes out as typed, while the name and e-mail are trimmed.
ZendeskResponse ZendeskTicket::createTicket(const QStringList& tokens) {
    HelpDeskClient::Ticket ticket;
    ticket.description = txtContent->toPlainText();
    ticket.name = Utilities::TrimString(txtYourName->text());
    ticket.email = Utilities::TrimString(txtEmail->text());
    ticket.countryCode = Utilities::getCountryCode(Utilities::getSelectedMarketPlaceID()).toUpper();
    ticket.uploads = tokens;
    return Dispatch::runWaiting<ZendeskResponse>([ticket] { return HelpDeskClient::createTicket(ticket); });
}

// A failure is only logged. The ticket already exists by then, so the user is not interrupted over
// a leftover file.
void ZendeskTicket::deleteFile(const QString& path) {
    QFile file(path);
    if (file.remove()) {
        Log::write(QStringLiteral("✅ File deleted: %1").arg(path));
    } else {
        Log::write(QStringLiteral("❌ Could not delete file: %1").arg(file.errorString()));
    }
}

void ZendeskTicket::saveSetting() {
    HelpDeskSettings settings;
    settings.setZenDeskName(txtYourName->text());
    settings.setZenDeskEmail(txtEmail->text());
    settings.sync();
}

void ZendeskTicket::drawPause(int ms) { Dispatch::pumpFor(ms); }

// Returns false only after showing the upload's error, so the caller just has to stop. On success
// the token joins the list; an answer without a token adds nothing and still counts as success.
bool ZendeskTicket::uploadInto(const QString& path, QStringList& tokens) {
    const ZendeskResponse response = uploadOrvantaFile(path);
    if (!response.error.isEmpty()) {
        Utilities::ShowMessage_title_isError(response.error, QStringLiteral("Error"), true);
        return false;
    }
    if (!response.extdata.isEmpty()) tokens.append(response.extdata);
    return true;
}

void ZendeskTicket::cmdSubmitClicked() {
    // Whatever way the submission ends: not busy, and the name and e-mail kept.
    AtExit last{[this] {
        controlStatus(false);
        saveSetting();
    }};
    // From here on each return passes through the guard above, so even a form that fails its
    // checks has its name and e-mail stored.
    if (!isValid()) return;
    // Nothing is made when there is no help desk to send it to.
    if (!HelpDeskClient::isConfigured()) {
        Utilities::ShowMessage_title_isError(QStringLiteral("The help desk is not configured"), QStringLiteral("Error"),
                                             true);
        return;
    }
    // Asked before the busy state begins, so declining leaves the form as it was. Any answer but
    // the first button counts as no.
    if (Utilities::AskYesNo_title_isWarning(QStringLiteral("Create this ticket?"), QStringLiteral("Confirm"), false) !=
        kAlertFirstButton) {
        return;
    }
    lblCurrentProcessStatus->setText(QStringLiteral("Submit ticket ...."));
    controlStatus(true);
    // Lets the busy box and its text be drawn before the work starts. The shorter pauses below do
    // the same for each new status text.
    drawPause(500);

    // Filled in the order of sending: the backup, then file 1, then file 2. A ticked box and one
    // attachment normally give two tokens.
    QStringList tokens;
    QString backup = QStringLiteral("");
    if (chkConfirm->isChecked()) {
        lblCurrentProcessStatus->setText(QStringLiteral("Sending Orvanta data ..."));
        drawPause(100);
        backup = getOrvantaData();
        // An empty path means the backup could not be made, which getOrvantaData() has already
        // shown; the submission goes on without it. A failed upload, in contrast, ends it.
        if (!backup.isEmpty() && !uploadInto(backup, tokens)) return;
    }
    for (QLineEdit* field : {txtFile1, txtFile2}) {
        const QString path = Utilities::TrimString(field->text());
        if (path.isEmpty()) continue;
        lblCurrentProcessStatus->setText(QStringLiteral("Upload file:\n%1").arg(path));
        drawPause(100);
        if (!uploadInto(path, tokens)) return;
    }
    lblCurrentProcessStatus->setText(QStringLiteral("Create ticket ..."));
    drawPause(100);
    const ZendeskResponse response = createTicket(QStringList(tokens));
    if (!response.error.isEmpty()) {
        Utilities::ShowMessage_title_isError(response.error, QStringLiteral("Error"), true);
        return;
    }
    // Done here and not left to the guard, which runs only when this method returns. Otherwise the
    // spinner would keep turning behind the confirmation window. The guard's second call changes
    // nothing more.
    controlStatus(false);
    // The temporary backup is removed only once the ticket has been created without an error.
    if (!backup.isEmpty()) deleteFile(backup);
    if (!response.extdata.isEmpty()) {
        ZenDeskTicketSuccess success(this);
        success.ticketid = response.extdata;
        success.runModal();
        // accept() comes first because it hides the dialog. QDialog turns the closing of a visible
        // dialog into reject(), which here would take the Cancel path.
        accept();
        close();
    }
}

void ZendeskTicket::cmdCancelClick() {
    saveSetting();
    // The qualified call is essential: a plain reject() would reach the override below, which
    // calls this method again without end.
    QDialog::reject();
    close();
}

// QDialog comes here for Escape and when a visible dialog is being closed. Returning early leaves
// the window visible, and QDialog then ignores the close request.
void ZendeskTicket::reject() {
    // The title bar's close and Escape are the Cancel button, never while busy.
    if (m_busy) return;
    cmdCancelClick();
}

void ZendeskTicket::chooseFile(QLineEdit* field) {
    const QString path = FileDialogs::openFile(this, tr("Choose a File"));
    // An empty result keeps whatever path the field already held.
    if (!path.isEmpty()) field->setText(path);
}

void ZendeskTicket::clickFile1() { chooseFile(txtFile1); }
void ZendeskTicket::clickFile2() { chooseFile(txtFile2); }
