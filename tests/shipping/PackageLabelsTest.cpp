// The package labels of a confirmed shipment over the sandbox: the page type
// and page size sent, the PDF downloaded into the temporary folder under its
// name and opened, and every way the download can fail shown, with nothing
// opened.
#include "LabelTestSupport.h"

#include "inbound/InboundRoad.h"
#include "inbound/OperationStatusDelegate.h"
#include "platform/Browser.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "shipping/ShipmentPackageLabels.h"
#include "support/LocalServer.h"
#include "support/ScriptedAlerts.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QPdfWriter>
#include <QPainter>
#include <QWidget>

using namespace inboundtest;
using namespace labeltest;

namespace {

// Serves both to aim scripted answers at the label call and to pick its requests out of the
// sandbox's record. The confirmation id follows further along the path.
const QString kPackageLabelsPath = QStringLiteral("/fba/inbound/v0/shipments/");
// The refusal that makes the label call go out a second time with a PageSize. Without it the first
// query carries none, however many boxes are listed.
const QByteArray kPackageLabelsAskForPageSize =
    R"({"errors":[{"code":"InvalidInput","message":"pageSize must be provided"}]})";

// Keeps the busy calls in order, so a test can check that a started call gives exactly a true with
// its title and then a false, and that a refused click gives none.
class LabelBusyRecorder : public OperationStatusDelegate {
public:
    void doControlStatus_title(bool busy, const QString& title) override { calls.append({busy, title}); }
    QList<std::pair<bool, QString>> calls;
};

// A small real PDF of `pages` pages.
QByteArray labelPdfOf(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts on its first page, so a new one is begun only from the second label
        // on: 3 pages take two newPage calls.
        if (i > 0) writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Label %1").arg(i + 1));
    }
    // Ending the painter finishes the PDF in the buffer. It has to come before the return, or the
    // bytes could be taken while the document still lacks its end.
    painter.end();
    return bytes;
}

// Drives the label download from click to opened file. The sandbox answers the label call with an
// address, the local server serves the file at that address, and the alerts, the browser and the
// busy recorder hold what the seller would have seen.
class PackageLabels : public InboundRoad {
protected:
    void SetUp() override {
        InboundRoad::SetUp();
        // The window is the parent and deletes the combo box, so the fixture keeps a plain
        // pointer.
        cboPageType = new QComboBox(&window);
        cboPageType->setObjectName(QStringLiteral("cboPageType"));
        // setEditText has an effect only on an editable combo box, and the tests use it to enter
        // texts that are not in the list.
        cboPageType->setEditable(true);
        ShipmentPackageLabels::loadPageType(cboPageType);
    }

    QString tempFolder() const { return Paths::documents() + QStringLiteral("/OrvantaTemp"); }
    // Hidden files are listed too, so a partial download left behind under a dot name would show
    // up. A folder that was never made gives an empty list, so an empty result does not prove that
    // the folder exists.
    QStringList tempFiles() const {
        return QDir(tempFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Waits for the background download, then runs its completion on the GUI thread.
    void settleDownload() {
        // Waiting for the background work is not enough, because its completion reaches the GUI
        // thread through the event loop. Several short rounds also run events that were posted by
        // earlier ones.
        EXPECT_TRUE(Dispatch::waitForBackground(15000));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Calls the button's handler directly and returns only after the download and its completion
    // have run, so files, alerts and busy calls can be checked right after it.
    void click(const ScanBoxShipShipment* selected, const QList<Box>& listed) {
        labels.cmdGetLabelClicked(cboPageType, selected, listed);
        settleDownload();
    }
    // A labels reply whose address is `path` on the local server.
    void labelsReplyTo(const QString& path) {
        // Scripted for one call only: each click that should reach the local server needs its own
        // labelsReplyTo before it.
        sb.answerNext(1, 200,
                      QStringLiteral(R"({"payload":{"DownloadURL":"%1"}})").arg(local.baseUrl() + path).toUtf8(),
                      kPackageLabelsPath);
    }
    QStringList labelQueries() const {
        QStringList out;
        for (const SandboxRequest& r : sb.requests(kPackageLabelsPath)) out << r.rawQuery;
        return out;
    }

    ScriptedAlerts alerts;
    RecordingBrowser browser;
    LabelBusyRecorder busy;
    // Built on busy, which therefore has to be declared first: members are constructed in the
    // order of their declaration and destroyed in reverse.
    ShipmentPackageLabels labels{busy};
    LocalServer local;
    QWidget window;
    QComboBox* cboPageType = nullptr;
    const ScanBoxShipShipment shipment = confirmedShipment("sh-1", "FBA15ABC");
};

// Runs the whole road with the sandbox's own label answer instead of a scripted one: a plan is
// placed, its carriers are confirmed, and the labels of its first shipment are fetched.
TEST_F(PackageLabels, AConfirmedShipmentsLabelsAreDownloadedUnderTheirNameAndOpened) {
    auto [plan, placement] = placedPlan({itemInput(kBook, 4), itemInput(kTv, 2)}, 2);
    ASSERT_TRUE(generateTransportation(plan, placement));
    const QList<TransportationOption> carriers = transportationOptions(plan, *placement.placementOptionId);
    ConfirmTransportationOptionsRequest confirm;
    for (const QString& id : *placement.shipmentIds) {
        // Takes the first small parcel option of each shipment that needs no delivery window; the
        // break keeps it to one selection per shipment.
        for (const TransportationOption& o : carriers) {
            if (o.shipmentId != id || o.isComfirmWindow() || o.shippingMode != QStringLiteral("GROUND_SMALL_PARCEL"))
                continue;
            TransportationSelection s;
            s.shipmentId = id;
            s.transportationOptionId = o.transportationOptionId;
            confirm.transportationSelections.append(s);
            break;
        }
    }
    // A shipment without a fitting option adds no selection, so the counts differ and the test
    // stops before it confirms carriers for only part of the plan.
    ASSERT_EQ(confirm.transportationSelections.size(), placement.shipmentIds->size());
    ASSERT_TRUE(waitFor(client().confirmTransportationOptions_content(plan, confirm), QStringLiteral("Carrier")));
    const QString first = placement.shipmentIds->at(0);
    // The boxes of every shipment are listed, as the wizard would pass them, but only those of the
    // first one count towards the pages expected in the PDF.
    QList<Box> listed;
    for (const QString& id : *placement.shipmentIds) listed += shipmentBoxes(plan, id);
    const int firstBoxes =
        int(std::count_if(listed.begin(), listed.end(), [&](const Box& b) { return b.shipmentId == first; }));
    ASSERT_GT(firstBoxes, 0);
    // The empty id is only a placeholder: the next line replaces it with the one the marketplace
    // gave the shipment, which the file name and the label text are checked against.
    ScanBoxShipShipment selected = confirmedShipment(first, QString());
    selected.shipmentConfirmationId = client().getShipment_shipmentId(plan, first).shipment->shipmentConfirmationId;
    ASSERT_TRUE(selected.shipmentConfirmationId);

    // Drops the requests made while the plan was set up, so the queries checked below are those of
    // the click alone.
    sb.clearRequests();
    cboPageType->setCurrentIndex(0);
    click(&selected, listed);

    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_EQ(labelQueries(), QStringList{"PageType=PackageLabel_Letter_2&LabelType=UNIQUE"});
    // The expected name is the id, an underscore, the time to the second and a fixed +0000. It
    // matches only while the test clock stands at the same second as during the download and gives
    // its time in UTC.
    const QString name = *selected.shipmentConfirmationId + QStringLiteral("_") +
                         QLocale::c().toString(clock->now(), QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                         QStringLiteral(" +0000.pdf");
    EXPECT_EQ(tempFiles(), QStringList{name});
    ASSERT_EQ(browser.opened().size(), 1);
    EXPECT_EQ(browser.opened()[0], QUrl::fromLocalFile(tempFolder() + QStringLiteral("/") + name));
    QFile file(tempFolder() + QStringLiteral("/") + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList pages = pdfPages(file.readAll());
    // One page per box of the selected shipment, although the boxes of the whole plan were passed
    // in.
    ASSERT_EQ(pages.size(), firstBoxes);
    EXPECT_TRUE(pages[0].contains(*selected.shipmentConfirmationId));
    // The status carries the combo box's text; the busy state ends once the download has started.
    ASSERT_EQ(busy.calls.size(), 2);
    EXPECT_EQ(busy.calls[0], (std::pair<bool, QString>{true, "Download label Standard Printer...."}));
    EXPECT_FALSE(busy.calls[1].first);
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("File successfully downloaded to: ")));
}

TEST_F(PackageLabels, PageTypesAreMatchedWithoutLetterCase) {
    struct Case {
        const char* typed;
        const char* sent;     // the PageType sent; "" when nothing is asked
        const char* refusal;  // "" when accepted
    };
    // The whole text has to match apart from its case. A part of a name, a leading space and even
    // the value that would be sent are all refused.
    const Case cases[] = {
        {"Standard Printer", "PackageLabel_Letter_2", ""},
        {"Thermal Printer", "PackageLabel_Thermal", ""},
        {"thermal printer", "PackageLabel_Thermal", ""},
        {"STANDARD PRINTER", "PackageLabel_Letter_2", ""},
        {"", "", "Please select a label to download"},
        {"Thermal", "", "Invalid Label Type"},
        {" Thermal Printer", "", "Invalid Label Type"},
        {"PackageLabel_Thermal", "", "Invalid Label Type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        sb.clearRequests();
        busy.calls.clear();
        // Alerts pile up over the cases and are not cleared, so each case compares with the count
        // before its own click.
        const size_t before = alerts.count();
        // Takes the focus off the combo box, so that finding it there after the empty text shows
        // that the click moved it.
        window.setFocus();
        cboPageType->setEditText(QString::fromUtf8(c.typed));
        // An answer without an address: nothing is downloaded, and the seller is told.
        if (*c.sent) sb.answerNext(1, 200, R"({"payload":{}})", kPackageLabelsPath);
        click(&shipment, {boxOf("sh-1", "B1", {})});
        if (*c.sent) {
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().windowTitle, "Error");
            EXPECT_EQ(labelQueries(), QStringList{QStringLiteral("PageType=%1&LabelType=UNIQUE").arg(c.sent)});
            ASSERT_EQ(busy.calls.size(), 2);
            // The title repeats the text as typed, not the listed spelling: "thermal printer"
            // gives "Download label thermal printer....".
            EXPECT_EQ(busy.calls[0].second, QStringLiteral("Download label %1....").arg(c.typed));
            EXPECT_FALSE(busy.calls[1].first);
        } else {
            // A refused page type ends the click before the busy state starts and before anything
            // is sent.
            EXPECT_EQ(sb.requestCount(kPackageLabelsPath), 0);
            EXPECT_TRUE(busy.calls.isEmpty());
            ASSERT_EQ(alerts.count(), before + 1);
            EXPECT_EQ(alerts.last().message, QString::fromUtf8(c.refusal));
            EXPECT_EQ(alerts.last().windowTitle, "Invalid");
            if (!*c.typed) {
                EXPECT_EQ(window.focusWidget(), cboPageType);
            }
        }
    }
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(PackageLabels, ThePageSizeIsEveryListedBoxOfThePlan) {
    // Shipments of 3 and 5 boxes: 8 for either of them.
    QList<Box> listed;
    for (int i = 1; i <= 8; ++i) listed << boxOf(i <= 3 ? "sh-1" : "sh-2", QStringLiteral("B%1").arg(i), {});
    local.answer("/labels/one.pdf", 200, labelPdfOf(3).toStdString(), "application/pdf");
    for (const ScanBoxShipShipment& selected :
         {confirmedShipment("sh-1", "FBA15ABC"), confirmedShipment("sh-2", "FBA15XYZ")}) {
        SCOPED_TRACE(selected.shipmentid.toStdString());
        sb.clearRequests();
        // The two answers are used in the order they are scripted: the refusal meets the first
        // call, the address meets the repeat that carries PageSize=8.
        sb.answerNext(1, 400, kPackageLabelsAskForPageSize, kPackageLabelsPath);
        labelsReplyTo("/labels/one.pdf");
        cboPageType->setEditText(QStringLiteral("Thermal Printer"));
        click(&selected, listed);
        EXPECT_EQ(labelQueries(), (QStringList{"PageType=PackageLabel_Thermal&LabelType=UNIQUE",
                                               "PageSize=8&PageType=PackageLabel_Thermal&LabelType=UNIQUE"}));
        // The marketplace is asked by the shipment's confirmation id, not by its shipmentid.
        EXPECT_TRUE(sb.requests(kPackageLabelsPath)[0].path.contains(*selected.shipmentConfirmationId));
    }
    // The refusal that asked for a page size is settled by the repeat and never reaches the
    // seller.
    EXPECT_EQ(alerts.count(), 0u);
    EXPECT_EQ(browser.opened().size(), 2);
    // Two files, because the names start with different confirmation ids. The same id within the
    // same second would give one name twice.
    EXPECT_EQ(tempFiles().size(), 2);
    // A plan of more boxes than one request may page asks for the most it may.
    EXPECT_EQ(ShipmentPackageLabels::pageSizeFor(1500), 1000u);
    // An empty list still asks for one label, so the size sent stays within 1 to 1000.
    EXPECT_EQ(ShipmentPackageLabels::pageSizeFor(0), 1u);
}

TEST_F(PackageLabels, ADownloadThatIsNoPdfIsShownAndNothingIsOpened) {
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        const char* reason;
    };
    // Status and content are checked separately: the 404 carries a real PDF and is still refused,
    // while the first two rows have a good status but no PDF in the body.
    const Case cases[] = {
        {"an error page with status 200", 200, "<html><body>Access denied</body></html>", "did not send a PDF"},
        {"an empty body", 200, "", "did not send a PDF"},
        {"a PDF with a failing status", 404, labelPdfOf(1), "answered 404"},
        {"a server error", 503, "busy", "answered 503"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "/labels/bad" + std::to_string(++n) + ".pdf";
        // Every row is served as application/pdf, so the content type cannot be what tells a PDF
        // from an error page.
        local.answer(path, c.status, c.body.toStdString(), "application/pdf");
        labelsReplyTo(QString::fromStdString(path));
        const size_t before = alerts.count();
        cboPageType->setEditText(QStringLiteral("Standard Printer"));
        click(&shipment, {});
        ASSERT_EQ(alerts.count(), before + 1);
        EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The label file could not be downloaded: ")))
            << alerts.last().message.toStdString();
        EXPECT_TRUE(alerts.last().message.contains(QString::fromUtf8(c.reason))) << alerts.last().message.toStdString();
        EXPECT_EQ(alerts.last().windowTitle, "Error");
    }
    EXPECT_TRUE(browser.opened().isEmpty());
    // After four failed downloads no partial file is left either.
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("Failed to download PDF: ")));
}

TEST_F(PackageLabels, AnAddressThatIsNeitherHttpsNorLoopbackIsNotFetched) {
    // The answer itself is well formed; the address alone is the reason for the refusal.
    sb.answerNext(1, 200, R"({"payload":{"DownloadURL":"http://labels.example/a.pdf"}})", kPackageLabelsPath);
    cboPageType->setEditText(QStringLiteral("Standard Printer"));
    click(&shipment, {});
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The label file could not be downloaded: ")));
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(PackageLabels, MarketplaceErrorsAndEmptyAnswers) {
    // An error of the label call is shown; no file is made.
    sb.answerNext(3, 400, R"({"errors":[{"code":"InvalidInput","message":"Shipment FBA15ABC is not confirmed"}]})",
                  kPackageLabelsPath);
    cboPageType->setEditText(QStringLiteral("Thermal Printer"));
    click(&shipment, {});
    ASSERT_EQ(alerts.count(), 1u);
    // The marketplace's message is shown as it came, without its code.
    EXPECT_EQ(alerts.last().message, "Shipment FBA15ABC is not confirmed");
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    ASSERT_FALSE(busy.calls.isEmpty());
    EXPECT_FALSE(busy.calls.last().first);

    // An answer without an address says so, not busy; nothing is fetched.
    // One without its payload at all does not read as a label answer and is
    // shown as a failed call.
    struct Empty {
        const char* what;
        const char* body;
        const char* message;
    };
    const Empty empties[] = {
        {"an empty address", R"({"payload":{"DownloadURL":""}})",
         "The label file could not be downloaded: the marketplace sent no address for it"},
        {"no address", R"({"payload":{}})",
         "The label file could not be downloaded: the marketplace sent no address for it"},
        {"no payload", R"({})", "ERROR: The marketplace sent a reply that could not be read"},
    };
    // Three refusals were scripted above and one click need not use them all. Any left over would
    // answer the cases below in place of their own replies.
    sb.clearFaults();
    for (const Empty& e : empties) {
        SCOPED_TRACE(e.what);
        busy.calls.clear();
        const size_t shown = alerts.count();
        sb.answerNext(1, 200, e.body, kPackageLabelsPath);
        click(&shipment, {});
        ASSERT_EQ(alerts.count(), shown + 1);
        EXPECT_EQ(alerts.last().message, e.message);
        EXPECT_EQ(alerts.last().windowTitle, "Error");
        // The busy state is started and ended even when the reply cannot be read.
        ASSERT_EQ(busy.calls.size(), 2);
        EXPECT_FALSE(busy.calls.last().first);
    }
    const size_t shown = alerts.count();

    // Without a selected confirmed shipment nothing is asked.
    sb.clearRequests();
    busy.calls.clear();
    click(nullptr, {});
    ScanBoxShipShipment unconfirmed = confirmedShipment("sh-1", "");
    // confirmedShipment stores an empty string, which still counts as a value in the optional; the
    // reset makes the id truly absent.
    unconfirmed.shipmentConfirmationId.reset();
    click(&unconfirmed, {});
    EXPECT_EQ(sb.requestCount(kPackageLabelsPath), 0);
    EXPECT_TRUE(busy.calls.isEmpty());
    // Both clicks end silently, unlike a wrong page type, which is answered with an alert.
    EXPECT_EQ(alerts.count(), shown);
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
}

// Both clicks are for the same shipment at the same clock time, so both files would get the same
// name. The PDFs have one page and two, which lets the content show whose file was kept.
TEST_F(PackageLabels, TwoDownloadsInOneSecondKeepTheFirstFile) {
    const QByteArray first = labelPdfOf(1);
    local.answer("/labels/first.pdf", 200, first.toStdString(), "application/pdf");
    local.answer("/labels/second.pdf", 200, labelPdfOf(2).toStdString(), "application/pdf");
    cboPageType->setEditText(QStringLiteral("Standard Printer"));
    labelsReplyTo("/labels/first.pdf");
    click(&shipment, {});
    ASSERT_EQ(browser.opened().size(), 1);
    labelsReplyTo("/labels/second.pdf");
    click(&shipment, {});
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_TRUE(alerts.last().message.startsWith(QStringLiteral("The label file could not be downloaded: ")));
    EXPECT_EQ(browser.opened().size(), 1);
    // The second download leaves nothing beside the first file, not even under another name.
    ASSERT_EQ(tempFiles().size(), 1);
    QFile kept(tempFolder() + QStringLiteral("/") + tempFiles()[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), first);
    EXPECT_TRUE(Log::capturedContains(QStringLiteral("Failed to move file: ")));
}

TEST_F(PackageLabels, WhenNoProgramOpensTheFileTheSellerIsToldWhereItIs) {
    local.answer("/labels/first.pdf", 200, labelPdfOf(1).toStdString(), "application/pdf");
    cboPageType->setEditText(QStringLiteral("Standard Printer"));
    labelsReplyTo("/labels/first.pdf");
    // Only the opening fails: the file stays in the folder and the alert's informative text gives
    // its full path.
    browser.setResult(false);
    click(&shipment, {});
    ASSERT_EQ(tempFiles().size(), 1);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().message, "The file was saved, but no program could be found to open it.");
    EXPECT_EQ(alerts.last().informative, QDir::toNativeSeparators(tempFolder() + QStringLiteral("/") + tempFiles()[0]));
}

TEST(PackageLabelFileName, TheIdIsMadeSafeAndTheTimeWrittenInUtc) {
    // Eight hours behind UTC on this day, so 23:59:58 on 5 March becomes 07:59:58 on 6 March: the
    // date in the name has to move as well as the hour.
    const QDateTime evening(QDate(2026, 3, 5), QTime(23, 59, 58), QTimeZone(QByteArray("America/Los_Angeles")));
    struct Case {
        const char* id;
        const char* name;
    };
    // Slashes, spaces and colons of the id become underscores while dots stay, so no path
    // separator is left. The time keeps its own space and colons, since only the id is changed.
    const Case cases[] = {
        {"FBA15ABC", "FBA15ABC_2026-03-06 07:59:58 +0000.pdf"},
        {"FBA15/../../etc", "FBA15_.._.._etc_2026-03-06 07:59:58 +0000.pdf"},
        {"FBA 15:ABC", "FBA_15_ABC_2026-03-06 07:59:58 +0000.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ShipmentPackageLabels::labelFileName(QString::fromUtf8(c.id), evening), QString::fromUtf8(c.name));
    }
}

}  // namespace

namespace {

TEST_F(PackageLabels, ATemporaryFolderThatCannotBeMadeDownloadsNothing) {
    // A file stands where the documents folder would be.
    ASSERT_TRUE(QDir().rmdir(Paths::documents()));
    {
        QFile blocker(Paths::documents());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }
    // Atomic because the server handles requests on a thread of its own while the test reads the
    // count.
    std::atomic<int> fetched{0};
    const std::string pdf = labelPdfOf(1).toStdString();
    local.server().Get("/labels/counted.pdf", [&](const httplib::Request&, httplib::Response& res) {
        ++fetched;
        res.set_content(pdf, "application/pdf");
    });
    labelsReplyTo("/labels/counted.pdf");
    cboPageType->setEditText(QStringLiteral("Standard Printer"));
    click(&shipment, {});
    // Zero requests show that the folder is made before the download starts, rather than the file
    // being fetched and then lost.
    EXPECT_EQ(fetched.load(), 0);
    // The folder's own error is shown once; nothing is fetched or opened.
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.last().windowTitle, "Error");
    EXPECT_TRUE(alerts.last().message.contains(QStringLiteral("could not be created")))
        << alerts.last().message.toStdString();
    EXPECT_TRUE(browser.opened().isEmpty());
    // The label call itself was sent: the folder is needed only after the marketplace has answered
    // with an address.
    EXPECT_EQ(sb.requestCount(kPackageLabelsPath), 1);
    ASSERT_EQ(busy.calls.size(), 2);
    EXPECT_FALSE(busy.calls.last().first);
}

}  // namespace
