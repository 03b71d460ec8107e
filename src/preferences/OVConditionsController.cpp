#include "preferences/OVConditionsController.h"

#include "app/AppDelegate.h"
#include "app/AppSettings.h"
#include "app/NSStringExtras.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreEntities.h"
#include "app/store/StoreTableModel.h"
#include "catalog/CatalogSettings.h"
#include "feeds/FeedSettings.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "mftickets/MFTicketCommands.h"
#include "platform/Commands.h"
#include "platform/Log.h"
#include "preferences/MyPatternCell.h"
#include "preferences/PatternTable.h"
#include "preferences/PreferencesCommands.h"
#include "preferences/PreferencesSettings.h"
#include "scanlist/ScanListSettings.h"

#include <QComboBox>
#include <QDataStream>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTableView>

namespace {

// The one observer of "PatternChanged" in the process: the first controller
// that starts.
QPointer<OVConditionsController>& patternObserver() {
    static QPointer<OVConditionsController> observer;
    return observer;
}

// The drag pasteboard's type and the archive of the dragged rows.
const QString kRowsType = QStringLiteral("text/plain");
const QString kIndexSetArchive = QStringLiteral("NSIndexSet");

struct ConditionSeed {
    const char* message;
    int index;
};
constexpr ConditionSeed kConditions[] = {
    {"New", 11},
    {"UsedLikeNew", 1},
    {"UsedVeryGood", 2},
    {"UsedGood", 3},
    {"UsedAcceptable", 4},
    {"CollectibleLikeNew", 5},
    {"CollectibleVeryGood", 6},
    {"CollectibleGood", 7},
    {"CollectibleAcceptable", 8},
};

struct NoteSeed {
    const char* message;
    const char* condition;
    int index;
};
constexpr NoteSeed kNotes[] = {
    {"Pages are clean with no markings. Ships direct from Amazon!", "UsedVeryGood", 0},
    {"Minimal signs of wear. Ships direct from Amazon!", "UsedGood", 1},
    {"Contains writing and/or highlighting. Ships direct from Amazon!", "UsedGood", 2},
    {"Shows signs of wear. Ships direct from Amazon!", "UsedAcceptable", 3},
    {"Brand New Book.  Ships direct from Amazon!", "New", 4},
};

}  // namespace

OVConditionsController::OVConditionsController(QObject* parent) : QObject(parent) {}

OVConditionsController::~OVConditionsController() = default;

// ---------------------------------------------------------------- start-up

void OVConditionsController::awakeFromNib() {
    if (!PatternList) {
        PatternList = QList<SKuPatternRef>();
        if (tbPattern) tbPattern->setController(this);
        LoadExistingPattern();
        // The window is built before the main screen says which services it
        // serves: the parts' lists take the ticket number token as soon as
        // ticket numbers are available.
        connect(&Commands::instance(), &Commands::changed, this, [this](const QString& command, bool) {
            if (command == QLatin1String(MFTicketCommands::kTicketNumbers)) reloadPatternTable();
        });
    }
    if (!patternObserver()) {
        patternObserver() = this;
        connect(&PatternChangedNotification::instance(), &PatternChangedNotification::patternChanged, this,
                &OVConditionsController::updateTable);
    }
    if (tbPattern) tbPattern->setAcceptDrops(true);
    if (!PreferencesSettings().hasFirstLaunch()) seedFirstLaunch();
    STAWatchVideo();
    sortDescriptor = {SortDescriptor{QStringLiteral("index"), true}};
}

void OVConditionsController::seedFirstLaunch() {
    // The seed is marked done only once its conditions and notes are in an
    // open store: a store that did not open, or a failed save, leaves it for
    // the next start. A store that already has conditions (the settings file
    // was lost, the store kept) gets no second set.
    AppDelegate* app = AppDelegate::shared();
    if (!app) return;
    StoreContext* context = app->managedObjectContext();
    if (!context->isOpen()) return;
    StoreError error;
    const qint64 conditions = context->count(FetchRequest(QStringLiteral("Condition")), &error);
    const qint64 notes = error.isNull() ? context->count(FetchRequest(QStringLiteral("ConditionNotes")), &error) : -1;
    if (!error.isNull()) {
        Utilities::LogError_showMsg(error.toString(), false);
        return;
    }
    QList<StoreObject*> inserted;
    if (conditions == 0) {
        for (const ConditionSeed& seed : kConditions) {
            auto* condition = context->insertNewObject<Condition>();
            condition->setMessage(QLatin1String(seed.message));
            condition->setIndex(seed.index);
            inserted << condition;
        }
    }
    if (notes == 0) {
        for (const NoteSeed& seed : kNotes) {
            auto* note = context->insertNewObject<ConditionNotes>();
            note->setMessage(QLatin1String(seed.message));
            note->setAssociatedConditionMessage(QLatin1String(seed.condition));
            note->setIndex(seed.index);
            inserted << note;
        }
    }
    if (!inserted.isEmpty() && !context->save(&error)) {
        // Nothing half-seeded stays behind for a later save.
        for (StoreObject* object : inserted) context->deleteObject(object);
        Utilities::LogError_showMsg(error.toString(), false);
        return;
    }
    // The first settings, each its registry default.
    PreferencesSettings settings;
    settings.setFirstLaunchDone();
    ScanListSettings().storeCalculatorDefault();
    CatalogSettings().storeShippingCostDefaults();
    configureCommonDefaultsValues();
    settings.sync();
}

void OVConditionsController::configureCommonDefaultsValues() {
    // Each its registry default: the SKU prefix and counter, the price and
    // cost of a new row, its quantity, the price bounds, adding to existing
    // rows and the list price.
    AppSettings app;
    app.storeSKUDefaults();
    ScanListSettings().storeNewRowDefaults();
    FeedSettings().storeQuantityDefault();
    CatalogSettings catalog;
    catalog.storePriceDefaults();
    app.storeAddExistingSKUDefault();
}

void OVConditionsController::STAWatchVideo() {
    if (!lblSTAWatchVideo) return;
    const QString address = CatalogSettings().makerWebsiteURL() + QStringLiteral("/newworkflow");
    lblSTAWatchVideo->setTextFormat(Qt::RichText);
    lblSTAWatchVideo->setText(
        QStringLiteral("<a href=\"%1\" style=\"color:#0000ee; text-decoration:underline;\">%2</a>")
            .arg(address.toHtmlEscaped(), tr("Watch Tutorial Videos")));
    lblSTAWatchVideo->setTextInteractionFlags(Qt::TextBrowserInteraction);
    lblSTAWatchVideo->setOpenExternalLinks(false);
    if (!lblSTAWatchVideo->property("orvLinkConnected").toBool()) {
        lblSTAWatchVideo->setProperty("orvLinkConnected", true);
        connect(lblSTAWatchVideo, &QLabel::linkActivated, lblSTAWatchVideo,
                [](const QString& link) { Browser::open(QUrl(link)); });
    }
}

// ---------------------------------------------------------------- the two lists

void OVConditionsController::bindConditionLists(StoreContext* context) {
    if (!context) return;
    delete conditionArrayController;
    delete conditionNotesArrayController;
    conditionArrayController = new StoreTableModel(
        context, FetchRequest(QStringLiteral("Condition")).sortedBy(QStringLiteral("index")),
        {QStringLiteral("message")}, this);
    conditionArrayController->setHeaderTitles({tr("Condition")});
    conditionArrayController->setEditable(false);
    conditionNotesArrayController = new StoreTableModel(
        context, FetchRequest(QStringLiteral("ConditionNotes")).sortedBy(QStringLiteral("index")),
        {QStringLiteral("associatedConditionMessage"), QStringLiteral("message")}, this);
    conditionNotesArrayController->setHeaderTitles({tr("Condition"), tr("Condition note")});
    conditionNotesArrayController->setEditable(false);
    if (conditionTable) conditionTable->setModel(conditionArrayController);
    if (conditionNotesTable) {
        conditionNotesTable->setModel(conditionNotesArrayController);
        conditionNotesTable->setColumnWidth(0, 160);
    }
}

StoreTableModel* OVConditionsController::arrayControllerFor(QWidget* sender) const {
    const int tag = sender ? sender->property("tag").toInt() : 0;
    return tag == kNoteUpTag || tag == kNoteDownTag ? conditionNotesArrayController : conditionArrayController;
}

QTableView* OVConditionsController::tableFor(QWidget* sender) const {
    const int tag = sender ? sender->property("tag").toInt() : 0;
    return tag == kNoteUpTag || tag == kNoteDownTag ? conditionNotesTable.data() : conditionTable.data();
}

void OVConditionsController::moveRow(QWidget* sender, int step, bool save) {
    StoreTableModel* model = arrayControllerFor(sender);
    QTableView* table = tableFor(sender);
    if (!model || !table || !table->selectionModel()) return;
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    const int s = selected.first().row();
    const int n = model->rowCount();
    const int t = s + step;
    if (t < 0 || t >= n) return;
    StoreObject* a = model->objectAt(s);
    StoreObject* b = model->objectAt(t);
    if (!a || !b) return;

    const int tag = sender ? sender->property("tag").toInt() : 0;
    const bool withCondition = tag == (step < 0 ? kNoteUpTag : kNoteDownTag);
    QStringList keys{QStringLiteral("message")};
    if (withCondition) keys << QStringLiteral("associatedConditionMessage");
    for (const QString& key : keys) {
        const QVariant first = a->value(key);
        a->setValue(key, b->value(key));
        b->setValue(key, first);
    }
    table->selectRow(t);
    if (save) {
        if (AppDelegate* app = AppDelegate::shared()) app->saveAction();
    }
}

void OVConditionsController::upButtonClicked(QWidget* sender) { moveRow(sender, -1, true); }

// Not saved here: the next save of the main context stores the move.
void OVConditionsController::downButtonClicked(QWidget* sender) { moveRow(sender, +1, false); }

void OVConditionsController::didClickCloseButton() {
    if (mainWindow) mainWindow->close();
}

// ---------------------------------------------------------------- SKU pattern

QStringList OVConditionsController::patternTokens() {
    QStringList tokens{QStringLiteral("TEXT"),          QStringLiteral("SEQUENCE"),     QStringLiteral("PREFIX"),
                       QStringLiteral("SALESRANK"),     QStringLiteral("DAY"),          QStringLiteral("MONTH"),
                       QStringLiteral("YEAR"),          QStringLiteral("CPU"),          QStringLiteral("CONDITION"),
                       QStringLiteral("SUPPLIER"),      QStringLiteral("SUPPLIER_CODE"), QStringLiteral("PRICE"),
                       QStringLiteral("PURCHASE_DAY"),  QStringLiteral("PURCHASE_MONTH"),
                       QStringLiteral("PURCHASE_YEAR")};
    // Ticket numbers come from the ticket subsystem; without it the token
    // would stay in every SKU as it is.
    if (Commands::isAvailable(QLatin1String(MFTicketCommands::kTicketNumbers))) tokens << QStringLiteral("TICKETNUMBER");
    return tokens;
}

QString OVConditionsController::storedForm(const SKuPatternData& row) {
    if (row.pattern == QLatin1String("TEXT")) return QStringLiteral("[TEXT:%1]").arg(row.patternValue);
    if (row.pattern == QLatin1String("SEQUENCE"))
        return QStringLiteral("[SEQUENCE:%1]").arg(NSString::intValue(row.patternValue));
    return QStringLiteral("[%1]").arg(row.pattern);
}

QString OVConditionsController::previewSample(const SKuPatternData& row, const QDate& today) {
    const QString& token = row.pattern;
    if (token == QLatin1String("TEXT")) return row.patternValue;
    if (token == QLatin1String("SEQUENCE")) {
        const int digits = qBound(1, NSString::intValue(row.patternValue), 10);
        return Utilities::BuildSKuPrefix_skulenght(1, digits);
    }
    if (token == QLatin1String("PREFIX")) return QStringLiteral("Orvanta");
    if (token == QLatin1String("SALESRANK")) return QStringLiteral("9999");
    if (token == QLatin1String("DAY") || token == QLatin1String("PURCHASE_DAY")) return QString::number(today.day());
    if (token == QLatin1String("MONTH") || token == QLatin1String("PURCHASE_MONTH"))
        return QString::number(today.month());
    if (token == QLatin1String("YEAR") || token == QLatin1String("PURCHASE_YEAR"))
        return QString::number(today.year());
    if (token == QLatin1String("CPU")) return QStringLiteral("CPU");
    if (token == QLatin1String("CONDITION")) return QStringLiteral("CA");
    if (token == QLatin1String("SUPPLIER")) return QStringLiteral("MySupplier");
    if (token == QLatin1String("SUPPLIER_CODE")) return QStringLiteral("SUP");
    if (token == QLatin1String("PRICE")) return QStringLiteral("99.99");
    if (token == QLatin1String("TICKETNUMBER")) return QStringLiteral("A999");
    if (token == QLatin1String("ID")) return QStringLiteral("1234567890");
    return QString();
}

void OVConditionsController::LoadExistingPattern() {
    if (!PatternList) PatternList = QList<SKuPatternRef>();
    PatternList->clear();
    QString separator = cboSeparator ? cboSeparator->currentText() : QString();
    const QString pattern = Utilities::getSKUPattern();
    if (!pattern.isEmpty()) {
        separator = pattern.contains(QLatin1Char('-')) ? QStringLiteral("-") : QStringLiteral("None");
        if (cboSeparator) {
            const QSignalBlocker blocker(cboSeparator);
            cboSeparator->setCurrentText(separator);
        }
        AppSettings settings;
        settings.setSKUSeparator(separator);
        settings.sync();
        if (txtSKUPattern) txtSKUPattern->setText(pattern);

        static const QRegularExpression tokenExpression(QStringLiteral("\\[(.*?)\\]"));
        for (auto it = tokenExpression.globalMatch(pattern); it.hasNext();) {
            QString token = it.next().captured(0);
            QString value;
            for (const QString& valued : {QStringLiteral("[TEXT"), QStringLiteral("[SEQUENCE")}) {
                if (!token.startsWith(valued)) continue;
                value = token;
                value.remove(valued).remove(QLatin1Char(':')).remove(QLatin1Char(']'));
                token = valued;
                break;
            }
            token.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            PatternList->append(std::make_shared<SKuPatternData>(SKuPatternData{token, value}));
        }
    }
    reloadPatternTable();
    BuildPreview(separator);
}

void OVConditionsController::BuildPattern(const QString& separator) {
    Q_UNUSED(separator);  // the separator always comes from the setting
    OVConditionsController* owner = patternOwner();
    QString join = AppSettings().skuSeparator();
    if (join == QLatin1String("None")) join.clear();
    QString text;
    if (owner->PatternList) {
        for (const SKuPatternRef& row : *owner->PatternList) {
            const QString form = storedForm(*row);
            if (!text.isEmpty() && !join.isEmpty()) text += QLatin1Char('-');
            text += form;
        }
    }
    if (owner->txtSKUPattern) owner->txtSKUPattern->setText(text);
    AppSettings().setSKUPattern(text);
    BuildPreview(join);
}

void OVConditionsController::BuildPreview(const QString& separator) {
    OVConditionsController* owner = patternOwner();
    const QString join = separator == QLatin1String("None") ? QString() : separator;
    const QDate today = Clock::instance().now().toLocalTime().date();
    QString sample;
    if (owner->PatternList) {
        for (const SKuPatternRef& row : *owner->PatternList) {
            if (!sample.isEmpty() && !join.isEmpty()) sample += QLatin1Char('-');
            sample += previewSample(*row, today);
        }
    }
    if (owner->lblSKUPreview) owner->lblSKUPreview->setText(sample);
    if (owner->lblSKuWarning) owner->lblSKuWarning->setVisible(sample.size() > kMaxSKULength);
}

int OVConditionsController::patternRowOf(QWidget* view) const {
    if (!tbPattern) return -1;
    for (QWidget* w = view; w; w = w->parentWidget()) {
        auto* cell = qobject_cast<MyPatternCell*>(w);
        if (!cell) continue;
        for (int r = 0; r < tbPattern->rowCount(); ++r) {
            if (tbPattern->cellWidget(r, 0) == cell) return r;
        }
        return -1;
    }
    return -1;
}

void OVConditionsController::reloadPatternTable() {
    if (!tbPattern || !PatternList) return;
    tbPattern->clearContents();
    tbPattern->setRowCount(numberOfRowsInTableView());
    for (int r = 0; r < tbPattern->rowCount(); ++r) {
        tbPattern->setCellWidget(r, 0, tableView_viewForTableColumn_row(QStringLiteral("MyPatternCell"), r));
    }
}

void OVConditionsController::cmdAddPatternClicked(QWidget* sender) {
    OVConditionsController* owner = patternOwner();
    const int r = owner->patternRowOf(sender);
    if (r < 0 || !owner->PatternList) return;
    owner->PatternList->insert(r + 1, std::make_shared<SKuPatternData>(SKuPatternData{QStringLiteral("TEXT"), {}}));
    owner->tbPattern->insertRow(r + 1);
    owner->tbPattern->setCellWidget(r + 1, 0,
                                    owner->tableView_viewForTableColumn_row(QStringLiteral("MyPatternCell"), r + 1));
    BuildPattern(QString());
}

void OVConditionsController::cmdRemovePatternClick(QWidget* sender) {
    OVConditionsController* owner = patternOwner();
    if (!owner->PatternList) return;
    if (owner->PatternList->size() == 1) {
        Utilities::ShowMessage_title_isError(tr("SKU Format must have at least 1 pattern"), tr("Invalid"), true);
        return;
    }
    const int r = owner->patternRowOf(sender);
    if (r < 0 || r >= owner->PatternList->size()) return;
    if (owner->PatternList->at(r)->pattern == QLatin1String("SEQUENCE")) {
        Utilities::ShowMessage_title_isError(tr("SEQUENCE is required in a SKU pattern"), tr("Invalid"), true);
        return;
    }
    owner->PatternList->removeAt(r);
    owner->tbPattern->removeRow(r);
    BuildPattern(QString());
}

void OVConditionsController::comboBoxSelectionDidChange() {
    OVConditionsController* owner = patternOwner();
    if (!owner->cboSeparator) return;
    AppSettings settings;
    settings.setSKUSeparator(owner->cboSeparator->currentText());
    settings.sync();
    BuildPattern(QString());
}

void OVConditionsController::updateTable() { refreshSKUPattern(); }

int OVConditionsController::numberOfRowsInTableView() const {
    return PatternList ? int(PatternList->size()) : 0;
}

SKuPatternRef OVConditionsController::tableView_objectValueForTableColumn_row(int row) const {
    if (!PatternList || row < 0 || row >= PatternList->size()) return nullptr;
    return PatternList->at(row);
}

MyPatternCell* OVConditionsController::tableView_viewForTableColumn_row(const QString& column, int row) {
    if (column != QLatin1String("MyPatternCell")) return nullptr;
    auto* cell = new MyPatternCell(patternTokens());
    cell->setObjectValue(tableView_objectValueForTableColumn_row(row));
    connect(cell, &MyPatternCell::addClicked, this, &OVConditionsController::cmdAddPatternClicked);
    connect(cell, &MyPatternCell::removeClicked, this, &OVConditionsController::cmdRemovePatternClick);
    return cell;
}

int OVConditionsController::tableView_heightOfRow(int row) {
    Q_UNUSED(row);
    return 28;
}

bool OVConditionsController::tableView_writeRowsWithIndexes_toPasteboard(const QList<int>& rows,
                                                                         QMimeData* pasteboard) {
    if (!pasteboard) return false;
    QByteArray archive;
    QDataStream out(&archive, QIODevice::WriteOnly);
    out << kIndexSetArchive << rows;
    if (out.status() != QDataStream::Ok) {
        Log::write(QStringLiteral("Archiving failed: %1").arg(int(out.status())));
        return true;
    }
    pasteboard->setData(kRowsType, archive);
    return true;
}

bool OVConditionsController::tableView_validateDrop_proposedRow_proposedDropOperation(int row) {
    Q_UNUSED(row);
    return true;
}

bool OVConditionsController::tableView_acceptDrop_row_dropOperation(const QMimeData* pasteboard, int row,
                                                                    bool fromPatternTable) {
    OVConditionsController* owner = patternOwner();
    const QByteArray archive = pasteboard ? pasteboard->data(kRowsType) : QByteArray();
    QDataStream in(archive);
    QString kind;
    QList<int> rows;
    in >> kind >> rows;
    if (in.status() != QDataStream::Ok || kind != kIndexSetArchive) {
        Log::write(QStringLiteral("Unarchiving failed: %1").arg(QStringLiteral("not an index set")));
        return true;
    }
    if (!fromPatternTable || !owner->tbPattern || !owner->PatternList || rows.isEmpty()) return true;
    const int from = rows.first();
    if (from < 0 || from >= owner->PatternList->size()) return true;
    SKuPatternRef moved = owner->PatternList->takeAt(from);
    if (row > owner->PatternList->size()) {
        owner->PatternList->insert(row - 1, moved);
    } else {
        owner->PatternList->insert(qMax(0, row), moved);
    }
    owner->reloadPatternTable();
    owner->tbPattern->clearSelection();
    BuildPattern(QString());
    return true;
}
