/*
 * Moves the program's settings into the controls of one modal window and back.
 * didClickShowSettings loads the controls from the settings and runs the window;
 * didClickCloseButton checks the entries, and when they pass, Save writes them and the main screen
 * is told to re-read. Start-up uses the same load and save once, through storeShownDefaults, to
 * fill in keys that have no stored value. Controls attached with bindText or bindCheck take
 * another path: they write each edit at once and are only reloaded here. The sub-forms for
 * tickets, minimum and maximum prices and the ship-from address must be placed before the first
 * load.
 */
#include "preferences/OVConditionsNotesController.h"

#include "app/AppDelegate.h"
#include "app/AppSettings.h"
#include "app/NSStringExtras.h"
#include "app/Resources.h"
#include "app/Settings.h"
#include "app/Utilities.h"
#include "app/store/StoreContext.h"
#include "app/store/StoreTableModel.h"
#include "catalog/CatalogSettings.h"
#include "catalog/MinMaxSetting.h"
#include "feeds/FeedSettings.h"
#include "mftickets/MFTicketSettings.h"
#include "mftickets/PrintTicketUtils.h"
#include "mftickets/TicketLabelHistory.h"
#include "platform/CommandHandlers.h"
#include "platform/Commands.h"
#include "platform/Modal.h"
#include "preferences/HintBackupPrice.h"
#include "preferences/PreferencesCommands.h"
#include "preferences/ShippingAddressSetting.h"
#include "preferences/ShippingTemplateSource.h"
#include "printing/BoxIDHint.h"
#include "scanlist/ScanListSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {


// std::sort is not stable, so entries that differ only in case may come out in either order among
// themselves.
void sortCaseInsensitive(QStringList& list) {
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

// Fills an editable combo box with new items, keeping the text it shows.
void refill(QComboBox* comboBox, const QStringList& items) {
    // The text is read before clear(), which empties the edit field as well as the list.
    const QString text = comboBox->currentText();
    // Signals stay blocked until the text is back. A combo box attached with bindText would
    // otherwise store the empty text that shows in between.
    const QSignalBlocker blocker(comboBox);
    comboBox->clear();
    comboBox->addItems(items);
    comboBox->setMaxVisibleItems(12);
    // Adding items to an empty combo box selects the first one. Index -1 undoes that, so the kept
    // text need not be in the list and no entry is chosen in its place.
    comboBox->setCurrentIndex(-1);
    comboBox->setEditText(text);
}

}  // namespace

OVConditionsNotesController::OVConditionsNotesController(QObject* parent) : OVConditionsController(parent) {
    // Made before buildWindow, and a child of this object, so Qt deletes it. It gets the window
    // pointer only after buildWindow, because settingsWindow is null until then.
    conditionController = new OVConditionsController(this);
    buildWindow();
    conditionController->mainWindow = settingsWindow;
}

OVConditionsNotesController::~OVConditionsNotesController() {
    // An open hint was made for an image inside the window, so it is closed while that image still
    // exists.
    mouseExited();
    delete settingsWindow;
}

// ---------------------------------------------------------------- life cycle

void OVConditionsNotesController::awakeFromNib() {
    OVConditionsController::awakeFromNib();
    conditionController->awakeFromNib();
    if (AppDelegate* app = AppDelegate::shared()) bindConditionLists(app->managedObjectContext());

    // The backup pane starts empty on the local destination.
    lblRestoreFileName->clear();
    cboBackupDestination->setCurrentIndex(0);

    if (!Utilities::isMWSReady()) selectTab(tabMain, QLatin1String(kTabAccount));

    // The three sub-forms are placed before storeShownDefaults below, whose load and save pass
    // through them. Until MFSetting exists, for example, loadMFSetting and saveMFSetting do
    // nothing.
    placeMinMaxSetting();
    placeShippingAddressSetting();
    placeMFSetting();

    // The marketplace picture a second later, on the GUI thread.
    QLabel* picture = picMarketplace;
    // With the label as the timer's context object, Qt drops the call if the label is destroyed
    // within that second. The marketplace index is read when the timer fires, not now.
    QTimer::singleShot(1000, picture, [picture] {
        Utilities::showMarketplaceImage_view(AppSettings().marketplaceIndex(), picture);
    });

    InitBackupPrice();
    // Must stay last: it loads and saves the whole window, so each control and sub-form has to be
    // in place.
    storeShownDefaults();
}

void OVConditionsNotesController::didClickShowSettings() {
    // Settings are loaded at each opening, so unsaved entries left from an earlier run of the
    // window are replaced by the stored values.
    loadWindow();
    if (mOrvantaController) {
        const QRect frame = mOrvantaController->window()->frameGeometry();
        // Centres the window on the main screen. With the frame's centre at (960, 540) and an 800
        // by 600 window, rect().center() is (399, 299) and the window goes to (561, 241).
        settingsWindow->move(frame.center() - settingsWindow->rect().center());
    }
    Modal::run(*settingsWindow);
}

void OVConditionsNotesController::loadWindow() {
    loadShownSettings();
    // Runs after loadShownSettings, which puts the stored template name into the edit field;
    // refill then keeps that name while it replaces the list.
    loadShippingTemplates();
}

void OVConditionsNotesController::loadShownSettings() {
    LoadMWSData();
    loadShippingAddress();
    LoadTaxList();
    loadCountryOfOrigin();
    loadBoundControls();
    applyTicketModeToSimpleControls();
    loadMFSetting(Settings::shared());
    loadMinMaxSetting(Settings::shared());
    LoadShippingAddressSetting(Settings::shared());
}

void OVConditionsNotesController::didClickCloseButton() {
    // Either check failing returns with nothing saved by this method and the window still open for
    // corrections.
    if (!isMWSAccountOK()) return;
    if (!editsPassChecks()) return;

    Save();
    CommandHandlers::trigger(QLatin1String(PreferencesCommands::kReloadConditionNotes), mOrvantaController);
    // The condition notes are reloaded while the window is still up; the other settings are
    // reloaded after accept() has hidden it. Both reloads need the values Save has just written.
    settingsWindow->accept();
    CommandHandlers::trigger(QLatin1String(PreferencesCommands::kReloadSettings), mOrvantaController);
}

bool OVConditionsNotesController::storeEditsBeforeBackup() {
    // Tests isOK where Close tests isMWSAccountOK. The window stays open afterwards, so this path
    // never calls accept().
    if (!isOK() || !editsPassChecks()) return false;
    Save();
    CommandHandlers::trigger(QLatin1String(PreferencesCommands::kReloadConditionNotes), mOrvantaController);
    CommandHandlers::trigger(QLatin1String(PreferencesCommands::kReloadSettings), mOrvantaController);
    return true;
}

// The first check that fails ends the run, so the seller sees one problem at a time. Later checks
// assume nothing about earlier ones except that they passed.
bool OVConditionsNotesController::editsPassChecks() {
    // In FBA mode the ship-from address goes into every inbound plan: it must be complete.
    if (optUserScanLabelMode->isChecked() && !ValidateShippingAddress()) {
        selectTab(tabMain, QLatin1String(kTabAccount));
        return false;
    }
    if (!validateShippingTemplate()) return false;
    // The address is checked with the validation service while its tab is in
    // front, and whichever tab is in front when it was edited; when the
    // seller wants to fix it, its tab comes to the front.
    const bool addressEdited = shippingAddressSetting && shippingAddressSetting->differsFrom(Settings::shared());
    // The service is skipped only when the address is unchanged and another tab is in front. An
    // edited address is checked from any tab, and an unchanged one is checked again when Close is
    // pressed on the account tab.
    if ((addressEdited || selectedTab(tabMain) == QLatin1String(kTabAccount)) && !validateAddressOnGoogle()) {
        selectTab(tabMain, QLatin1String(kTabAccount));
        return false;
    }
    if (!validateTicketSetting()) {
        // A refused simple field has already brought its page forward. This line matters for the
        // advanced page, whose isValid() result comes back without a tab being chosen here.
        selectTab(tabMain, QLatin1String(kTabTicket));
        return false;
    }
    return validateMinMaxSetting();
}

void OVConditionsNotesController::Save() {
    Settings& s = Settings::shared();
    saveMWSAccount();
    saveShownSettings(s, true);
}

void OVConditionsNotesController::storeShownDefaults() {
    Settings& s = Settings::shared();
    // The snapshot is taken before the load, so that anything the load or the save writes can be
    // told apart from what was there before.
    QHash<QString, QVariant> stored;
    for (const QString& key : s.allKeys()) stored.insert(key, s.value(key));
    loadShownSettings();
    // The ship-from address is the seller's choice, never a default: one the
    // form shows from the address book (nothing stored) waits for a Close.
    const bool addressShownAsStored = !shippingAddressSetting || !shippingAddressSetting->differsFrom(s);
    saveShownSettings(s, addressShownAsStored);
    // What was stored stays as it was (the load and the save may write a
    // value they read in another form): only keys new to the file are kept,
    // and of those only the ones whose value is the registry's default or
    // that have none. A key the registry gives a default of its own is read
    // as that default and seeded with it at start-up (the main screen's
    // seed runs after this window is made), so the window shows it once seeded.
    for (const QString& key : s.allKeys()) {
        const auto it = stored.constFind(key);
        if (it != stored.cend()) {
            // A stored key is written back only if its value changed in the round trip; the old
            // value is restored in its old form.
            if (s.value(key) != *it) s.setValue(key, *it);
            continue;
        }
        const QVariant written = s.value(key);
        const QString text = s.stringValue(key);
        // The key is removed first so that valueOrDefault answers with the registry's default and
        // not with the value just written.
        s.remove(key);
        const QString registryDefault = s.valueOrDefault(key);
        // A new key written as "200px" is put back when the registry has no default for it or also
        // says "200px". With a registry default of "300px" it stays removed. The QVariant is
        // restored, not its text, so the stored type is kept.
        if (registryDefault.isEmpty() || registryDefault == text) s.setValue(key, written);
    }
    s.sync();
}

void OVConditionsNotesController::saveShownSettings(Settings& s, bool withAddress) {
    if (withAddress) SaveShippingAddressSetting(s);
    saveMinMaxSetting(s);

    CatalogSettings catalog(s);
    ScanListSettings screen(s);
    FeedSettings feeds(s);
    catalog.setFirstPound(txtFirstPound->text());
    catalog.setAdditionalPound(txtAdditionalPound->text());
    screen.setCalculatorType(optFBACalculator->isChecked() ? QStringLiteral("fba") : QStringLiteral("merchant"));
    // For AMAZON.NL the graph is stored as off even when the box is ticked.
    screen.setShowKeepaGraph(chkShowKeepaGraph->isChecked() && selectedMarketPlace() != QLatin1String("AMAZON.NL"));
    screen.setShowPrimeOfferOnly(chkShowPrimeOfferOnly->isChecked());
    // The third value is the fallback: "3" is written whenever neither of the first two buttons is
    // checked. loadShippingAddress mirrors this by showing optChoice for any value but "1" and
    // "2".
    screen.setMultiListingOption(optFirst->isChecked()        ? QStringLiteral("1")
                                 : optBestSeller->isChecked() ? QStringLiteral("2")
                                                              : QStringLiteral("3"));
    feeds.setShippingTemplate(cboShippingTemplate->currentText());
    const QString handling = txtHandlingDay->text();
    // Days that are no count ("12abc", "-2") or 0 store no handling time.
    const CountText::Read days = FeedSettings::handlingDays(handling);
    // The parsed number only decides whether the entry counts; what is stored is the text as
    // typed. An entry of "3" is stored as "3" and "0" as an empty text.
    feeds.setHandlingDay(days.ok() && days.value > 0 ? handling : QString());
    screen.setUseFBAMode(optUserScanLabelMode->isChecked());

    savePrinterSettingTab();
    saveExtended(s);
    saveBackupPrice();

    // Replenishment: with it off, it and its five flags are written false
    // and the channel is left as it was.
    const bool replenishment = chkReplist->isChecked();
    screen.setReplenishment(replenishment);
    screen.setReplenishmentAuto(replenishment && chkReplist_auto->isChecked());
    if (replenishment) screen.setReplenishmentFulfilledBy(cboReplist_Fulfilledby->currentText());
    screen.setReplenishmentShowAll(replenishment && chkReplist_showAll->isChecked());
    feeds.setReplenishmentNotSendPrice(replenishment && chkReplist_NotSendPrice->isChecked());
    screen.setReplenishmentSearchFNSKU(replenishment && chkReplist_SearchFNSKU->isChecked());
    screen.setReplenishmentPrintFNSKU(replenishment && chkReplist_PrintFNSKU->isChecked());

    hasTicketNumberInSKU();
    saveMFSetting(s);

    screen.setEnableEditConditionNote(chkAllowEditConditionNote->isChecked());
    screen.setUseMarkupPercent(chkUsePercentage->isChecked());
    // The percent sign is dropped, so "15%" is stored as "15". Without the tick an empty text is
    // stored, which clears an earlier percentage.
    screen.setMarkupPercent(chkUsePercentage->isChecked() ? QString(txtMarkupPercentage->text()).remove(QLatin1Char('%'))
                                                          : QString());
    screen.setKeepaHeight(cboKeepGraphHeight->currentText());
    AppSettings(s).setAbbreviateSalesRank(chkAbbreviationSalesRank->isChecked());
    AppSettings(s).setAddExistingSKU(chkAdjustQty->isChecked());
    screen.setDetailRejectNoSalesRank(chkDetailRejectNoRanking->isChecked());
    screen.setDetailSalesRank(lblDetailRanking->text());
    screen.setShowRestriction(chkShowRestriction->isChecked());
    screen.setShowFulfilledByAmazon(chkShowFulfillbyAmazon->isChecked());
    screen.setShowBatchAnalytic(chkShowBatchAnalyticDetailedMode->isChecked());
    screen.setShowConvertLabelOption(chkShowConertLabelOption->isChecked());
    screen.setPrintProductId(chkPrintProductID->isChecked());
    s.sync();
}

// ---------------------------------------------------------------- general options

void OVConditionsNotesController::loadShippingAddress() {
    // In spite of the method's name no address is read here: these are the general, pricing,
    // replenishment, printer and display options. The ship-from form is loaded by
    // LoadShippingAddressSetting.
    const CatalogSettings catalog;
    const ScanListSettings screen;
    const FeedSettings feeds;
    txtFirstPound->setText(catalog.firstPound());
    txtAdditionalPound->setText(catalog.additionalPound());
    const bool fba = screen.calculatorType() == QLatin1String("fba");
    // Any stored type but "fba", including none, shows the merchant calculator, so exactly one of
    // the two is asked to be checked.
    optFBACalculator->setChecked(fba);
    optMerchantCalculator->setChecked(!fba);
    chkShowKeepaGraph->setChecked(screen.showKeepaGraph());
    chkShowPrimeOfferOnly->setChecked(screen.showPrimeOfferOnly());
    const QString multi = screen.multiListingOption();
    optFirst->setChecked(multi == QLatin1String("1"));
    optBestSeller->setChecked(multi == QLatin1String("2"));
    optChoice->setChecked(multi != QLatin1String("1") && multi != QLatin1String("2"));
    // Only the edit text is set, since the list of templates may not be filled yet.
    cboShippingTemplate->setEditText(feeds.shippingTemplate());
    txtHandlingDay->setText(feeds.handlingDay());
    optUserScanLabelMode->setChecked(screen.useFBAMode());
    optAutoPrintFNSKU->setChecked(false);
    optAutoPrintFNSKU->setEnabled(optUserScanLabelMode->isChecked());

    // Replenishment.
    const bool replenishment = screen.replenishment();
    // The order must match flagValues further down, because the two lists are paired by index. A
    // flag added to one needs its value at the same place in the other.
    const QList<QCheckBox*> flags{chkReplist_showAll, chkReplist_NotSendPrice, chkReplist_SearchFNSKU,
                                  chkReplist_PrintFNSKU};
    chkReplist->setChecked(replenishment);
    chkReplist_auto->setEnabled(replenishment);
    for (QCheckBox* box : flags) box->setEnabled(replenishment);
    // The stored channel is shown only when both replenishment and its automatic mode are on;
    // otherwise the channel box is disabled and its text is left alone.
    if (replenishment && screen.replenishmentAuto()) {
        chkReplist_auto->setChecked(true);
        cboReplist_Fulfilledby->setEnabled(true);
        const QString channel = screen.replenishmentFulfilledBy();
        // findText gives -1 for a channel that is not in the list. Such a value is still shown, as
        // free text.
        const int known = cboReplist_Fulfilledby->findText(channel);
        if (known >= 0) {
            cboReplist_Fulfilledby->setCurrentIndex(known);
        } else {
            cboReplist_Fulfilledby->setEditText(channel);
        }
    } else {
        chkReplist_auto->setChecked(false);
        cboReplist_Fulfilledby->setEnabled(false);
    }
    const bool flagValues[] = {screen.replenishmentShowAll(), feeds.replenishmentNotSendPrice(),
                               screen.replenishmentSearchFNSKU(), screen.replenishmentPrintFNSKU()};
    // With replenishment off the flags show as unticked whatever is stored, which is also what
    // saveShownSettings then writes.
    for (int i = 0; i < flags.size(); ++i) flags[i]->setChecked(replenishment && flagValues[i]);

    loadPrinterSettingTab();
    chkAllowEditConditionNote->setChecked(screen.enableEditConditionNote());
    const bool markup = screen.useMarkupPercent();
    chkUsePercentage->setChecked(markup);
    txtMarkupPercentage->setText(markup ? screen.markupPercent() : QString());
    txtMarkupPercentage->setEnabled(markup);
    const QString height = screen.keepaHeight();
    // An empty stored height shows as "200px", and the next save stores that text.
    cboKeepGraphHeight->setEditText(height.isEmpty() ? QStringLiteral("200px") : height);
    // Reads the Keepa check box, so it has to come after that box was loaded above.
    cboKeepGraphHeight->setEnabled(chkShowKeepaGraph->isChecked());
    chkAbbreviationSalesRank->setChecked(AppSettings().abbreviateSalesRank());
    changePoundCaption(QString());
    chkDetailRejectNoRanking->setChecked(screen.detailRejectNoSalesRank());
    lblDetailRanking->setText(screen.detailSalesRank());
    chkShowRestriction->setChecked(screen.showRestriction());
    chkShowFulfillbyAmazon->setChecked(screen.showFulfilledByAmazon());
    loadExtendedSettings();
    chkShowBatchAnalyticDetailedMode->setChecked(screen.showBatchAnalytic());
    chkShowConertLabelOption->setChecked(screen.showConvertLabelOption());
    chkPrintProductID->setChecked(screen.printProductId());
    chkAdjustQty->setChecked(AppSettings().addExistingSKU());
}

void OVConditionsNotesController::LoadTaxList() {
    QStringList items;
    try {
        // The compiled-in resources must be registered before a ":/" path can be opened.
        Resources::ensureLoaded();
        QFile file(QStringLiteral(":/TaxCodes.txt"));
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromLatin1(file.readAll());
            // Keeps what stands before the first tab: "CODE\tdescription" gives "CODE", and a line
            // without a tab is taken whole. A line break at the end of the file adds one empty
            // entry.
            for (const QString& line : text.split(QLatin1Char('\n'))) items << line.split(QLatin1Char('\t')).first();
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    // Reached after a failure too. The list then holds whatever was read so far, possibly nothing,
    // and the text in the field survives.
    refill(cboTax, items);
}

void OVConditionsNotesController::loadCountryOfOrigin() {
    QStringList items;
    try {
        const QString marketplaceId = Utilities::getSelectedMarketPlaceID();
        // With no marketplace selected the list is emptied, but the country already shown stays in
        // the field.
        if (!marketplaceId.isEmpty()) {
            items = Utilities::getCountryOfOrigin(marketplaceId).values();
            sortCaseInsensitive(items);
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    refill(cboCountrOfOrigin, items);
}

void OVConditionsNotesController::loadShippingTemplates() {
    QStringList items;
    try {
        if (!Utilities::getSelectedMarketPlaceID().isEmpty()) {
            QStringList names;
            // Without a connected account only the cached list: asking the
            // marketplace would open the connection window unasked.
            const auto templates =
                Utilities::isMWSReady() ? ShippingTemplateSource::load(false) : ShippingTemplateSource::loadCached();
            if (templates) names = templates->values();
            sortCaseInsensitive(names);
            // The blank first entry lets the seller choose no template, which
            // validateShippingTemplate accepts.
            items << QString() << names;
        }
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
    refill(cboShippingTemplate, items);
}

bool OVConditionsNotesController::validateShippingTemplate() {
    const QString name = Utilities::TrimString(cboShippingTemplate->currentText());
    if (name.isEmpty()) return true;
    // Case is ignored, so "standard" matches a template called "Standard". A missing list counts
    // as not containing the name.
    auto known = [&name](const std::optional<ShippingTemplateSource::Templates>& templates) {
        if (!templates) return false;
        for (const QString& candidate : *templates) {
            if (candidate.compare(name, Qt::CaseInsensitive) == 0) return true;
        }
        return false;
    };
    if (known(ShippingTemplateSource::load(false))) return true;
    // The second load is made only when the first list lacks the name, so a name found at once
    // costs a single load.
    if (known(ShippingTemplateSource::load(true))) return true;
    Utilities::ShowMessage_title_isError(
        tr("The shipping template '%1' is not valid.\nPlease select a value from the list.").arg(name),
        tr("Invalid Shipping Template"), true);
    return false;
}

void OVConditionsNotesController::didClickDeleteNoteButton() {
    if (!conditionArrayController || !conditionTable || !conditionTable->selectionModel()) return;
    // Only the first selected row is deleted. Its view row is used directly as the index into
    // conditionArrayController, so the table must show the rows in that controller's order.
    const QModelIndexList selected = conditionTable->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    StoreObject* row = conditionArrayController->objectAt(selected.first().row());
    if (!row || !row->managedObjectContext()) return;
    row->managedObjectContext()->deleteObject(row);
}

void OVConditionsNotesController::multiOptClick(QAbstractButton* sender) {
    const QString identifier = sender ? sender->property("identifier").toString() : QString();
    // A missing sender or an unknown identifier falls through to optChoice.
    QRadioButton* chosen = identifier == QLatin1String("1")   ? optFirst
                           : identifier == QLatin1String("2") ? optBestSeller
                                                              : optChoice;
    // Unticks the other two by hand. The chosen button is not ticked here; this relies on the
    // click having done so.
    for (QRadioButton* option : {optFirst, optBestSeller, optChoice}) {
        if (option != chosen) option->setChecked(false);
    }
}

void OVConditionsNotesController::chkScanLabelMode_Click() {
    optAutoPrintFNSKU->setEnabled(optUserScanLabelMode->isChecked());
}

void OVConditionsNotesController::chkReplishmentChanged() {
    const QList<QCheckBox*> flags{chkReplist_showAll, chkReplist_NotSendPrice, chkReplist_SearchFNSKU,
                                  chkReplist_PrintFNSKU};
    if (chkReplist->isChecked()) {
        chkReplist_auto->setEnabled(true);
        // A negative index means no list entry is chosen; the first one is then taken so that a
        // channel is selected.
        if (cboReplist_Fulfilledby->currentIndex() < 0) cboReplist_Fulfilledby->setCurrentIndex(0);
        for (QCheckBox* box : flags) box->setEnabled(true);
    } else {
        chkReplist_auto->setChecked(false);
        chkReplist_auto->setEnabled(false);
        // The four flags keep their ticks while disabled, so turning replenishment on again brings
        // them back. A save in the meantime writes them as false.
        for (QCheckBox* box : flags) box->setEnabled(false);
    }
    // Comes last because the channel box depends on the automatic tick, which may just have been
    // cleared.
    chkReplistAutoChanged();
}

void OVConditionsNotesController::chkReplistAutoChanged() {
    cboReplist_Fulfilledby->setEnabled(chkReplist->isChecked() && chkReplist_auto->isChecked());
}

void OVConditionsNotesController::chkShowKeepa_CheckedChanged() {
    cboKeepGraphHeight->setEnabled(chkShowKeepaGraph->isChecked());
}

// ---------------------------------------------------------------- hint popovers

bool OVConditionsNotesController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgBoxHint || watched == imgBoxBackupPrice) {
        if (event->type() == QEvent::Enter) {
            mouseEntered(watched->property("id").toString());
        } else if (event->type() == QEvent::Leave) {
            mouseExited();
        }
    }
    // The event is passed on in every case, so showing a hint never swallows it.
    return OVConditionsController::eventFilter(watched, event);
}

void OVConditionsNotesController::mouseEntered(const QString& id) {
    if (id == QLatin1String("boxid")) {
        // currentPopover holds a single hint, so the old one is closed before a new one takes its
        // place. An unknown id leaves the current hint as it is.
        mouseExited();
        auto* hint = new BoxIDHint(imgBoxHint);
        hint->showAbove(imgBoxHint);
        currentPopover.store(hint);
        return;
    }
    if (id != QLatin1String("backupprice")) return;
    mouseExited();
    auto* hint = new HintBackupPrice(imgBoxBackupPrice);
    // The hint needs its final size first, because the position below is worked out from its width
    // and height.
    hint->adjustSize();
    const QPoint anchor = imgBoxBackupPrice->mapToGlobal(QPoint(imgBoxBackupPrice->width() / 2, 0));
    // Centres the hint over the image with a gap of 4 pixels. For a hint of 200 by 80 and an
    // anchor at (500, 300) it moves to (400, 216).
    hint->move(anchor.x() - hint->width() / 2, anchor.y() - hint->height() - 4);
    hint->show();
    currentPopover.store(hint);
}

void OVConditionsNotesController::mouseExited() {
    // exchange takes the pointer and leaves null in one step, so a second call finds nothing and a
    // hint is closed once. Deletion waits for the event loop, as this can run inside an event
    // handler.
    if (QWidget* popover = currentPopover.exchange(nullptr)) {
        popover->close();
        popover->deleteLater();
    }
}

// ---------------------------------------------------------------- tickets

bool OVConditionsNotesController::validateTicketSetting() {
    // The simple fields count only while the box is ticked and enabled; advanced mode disables it
    // (MFAvancedModeStateChanged).
    if (!chkMFPrintTicket->isChecked() || !chkMFPrintTicket->isEnabled()) {
        // The advanced page checks its own counter width.
        return MFSetting ? MFSetting->isValid() : true;
    }
    // The counts are read within their bounds: "12abc" is refused, not read as 12.
    struct Check {
        QLineEdit* field;
        qint64 bound;  // 0: a text
        QString message;
    };
    const Check checks[] = {
        {txtMFPrefix, 0, tr("Please enter MF Ticket Prefix")},
        {txtMFSequenceLenght, MFTicketSettings::kMostDigits, tr("Please enter MF Ticket Sequence Lenght")},
        {txtMFStartAt, MFTicketSettings::kLargestCounter, tr("Please enter MF Ticket Start at")},
    };
    // Stops at the first refused field, and the order of the table is the order of the messages. A
    // bound of 0 asks only that the trimmed text is not empty.
    for (const Check& check : checks) {
        const QString text = Utilities::TrimString(check.field->text());
        const QString refusal = check.bound > 0 ? MFTicketSettings::typedCountRefusal(text, check.bound, check.message)
                                : text.isEmpty() ? check.message
                                                 : QString();
        if (refusal.isEmpty()) continue;
        Utilities::ShowMessage_title_isError(refusal, tr("MF Ticket"), true);
        // The outer tab is selected before the inner one, and the focus is set last, when the
        // field's page is in front.
        selectTab(tabMain, QLatin1String(kTabTicket));
        selectTab(tabTicket, QLatin1String(kTabTicketSimple));
        check.field->setFocus();
        return false;
    }
    return true;
}

void OVConditionsNotesController::placeMFSetting() {
    // A second call does nothing, so the page never gets two ticket forms.
    if (MFSetting || !tabTicket) return;
    QWidget* advanced = nullptr;
    for (int i = 0; i < tabTicket->count(); ++i) {
        if (tabTicket->widget(i)->objectName() == QLatin1String(kTabTicketAdvanced)) advanced = tabTicket->widget(i);
    }
    if (!advanced) return;
    MFSetting = MFSettingScreen::initWithFrame(advanced->rect(), advanced);
    // Set before any load, so that mode changes the form reports reach MFAvancedModeStateChanged.
    MFSetting->setStagechangedelegate(this);
    if (advanced->layout()) advanced->layout()->addWidget(MFSetting);
    // The whole ticket pane is served now.
    Commands::setAvailable(QLatin1String(PreferencesCommands::kTickets), true);
}

void OVConditionsNotesController::loadMFSetting(Settings& defaults) {
    if (MFSetting) MFSetting->loadSetting(defaults);
}

void OVConditionsNotesController::saveMFSetting(Settings& defaults) {
    if (MFSetting) MFSetting->saveSetting(defaults);
}

void OVConditionsNotesController::cmdMFSearchClicked() {
    try {
        if (!mTicketLabelHistory) mTicketLabelHistory = std::make_unique<TicketLabelHistory>();
        mTicketLabelHistory->runModal();
    } catch (const std::exception& e) {
        Utilities::LogException_showMsg(e, true);
    }
}

void OVConditionsNotesController::controlMFSimpleModeState(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{txtMFPrefix, txtMFSequenceLenght, cmdMFSearch, chkMFAutoPrint,
                                                            chkMFPrintPreview, txtMFStartAt}) {
        if (control) control->setEnabled(enabled);
    }
}

void OVConditionsNotesController::chkMFPrintTicketClicked(bool checked) {
    // The tick alone is not enough: in advanced mode the box is disabled and the simple controls
    // must stay off.
    controlMFSimpleModeState(checked && chkMFPrintTicket->isEnabled());
}

void OVConditionsNotesController::MFAvancedModeStateChanged(bool advanced) {
    // The box is switched first because the next line reads its enabled state. Qt's isEnabled() is
    // also false while a parent widget is disabled, so the simple controls stay off with their
    // pane.
    chkMFPrintTicket->setEnabled(!advanced);
    controlMFSimpleModeState(chkMFPrintTicket->isEnabled() && chkMFPrintTicket->isChecked());
}

void OVConditionsNotesController::applyTicketModeToSimpleControls() {
    if (PrintTicketUtils::isAdvancedMode()) {
        chkMFPrintTicket->setEnabled(false);
        controlMFSimpleModeState(false);
    } else if (PrintTicketUtils::isSingleMode()) {
        chkMFPrintTicket->setEnabled(true);
        controlMFSimpleModeState(true);
    } else {
        chkMFPrintTicket->setEnabled(true);
        controlMFSimpleModeState(false);
    }
}

// Derives a stored flag from the SKU pattern, so other code can ask for the flag without parsing
// the pattern.
void OVConditionsNotesController::hasTicketNumberInSKU() {
    const QString pattern = Utilities::getSKUPattern();
    bool found = false;
    static const QRegularExpression tokenExpression(QStringLiteral("\\[(.*?)\\]"));
    for (auto it = tokenExpression.globalMatch(pattern); it.hasNext();) {
        // captured(0) includes the brackets. The pattern "[A]-[TICKETNUMBER]" yields "[A]" and
        // "[TICKETNUMBER]", and the second sets the flag. The comparison is case-sensitive, so
        // "[ticketnumber]" does not count.
        if (it.next().captured(0) == QLatin1String("[TICKETNUMBER]")) found = true;
    }
    AppSettings().setHasTicketNumber(found);
}

// ---------------------------------------------------------------- bound controls

void OVConditionsNotesController::bindText(QComboBox* comboBox, std::function<QString()> read,
                                           std::function<void(const QString&)> write) {
    // currentTextChanged also fires when the program changes the text, so the orvLoading property
    // tells a load from an edit.
    QObject::connect(comboBox, &QComboBox::currentTextChanged, comboBox, [comboBox, write](const QString& text) {
        if (comboBox->property("orvLoading").toBool()) return;
        write(text);
    });
    // The loader keeps plain pointers to the control, so a bound control must live as long as
    // loads can run.
    m_boundLoaders << [comboBox, read] {
        comboBox->setProperty("orvLoading", true);
        comboBox->setEditText(read());
        comboBox->setProperty("orvLoading", false);
    };
}

void OVConditionsNotesController::bindText(QLineEdit* field, std::function<QString()> read,
                                           std::function<void(const QString&)> write) {
    // textEdited fires only for the user's typing, so the setText in the loader writes nothing
    // back and no loading flag is needed.
    QObject::connect(field, &QLineEdit::textEdited, field, [write](const QString& text) { write(text); });
    m_boundLoaders << [field, read] { field->setText(read()); };
}

void OVConditionsNotesController::bindCheck(QCheckBox* box, std::function<bool()> read, std::function<void(bool)> write) {
    // clicked is not emitted by setChecked, so loading stores nothing. Code that ticks a bound box
    // must therefore store the value itself.
    QObject::connect(box, &QCheckBox::clicked, box, [write](bool checked) { write(checked); });
    m_boundLoaders << [box, read] { box->setChecked(read()); };
}

void OVConditionsNotesController::loadBoundControls() {
    // Loaders run in the order in which the controls were bound.
    for (const auto& load : m_boundLoaders) load();
}
