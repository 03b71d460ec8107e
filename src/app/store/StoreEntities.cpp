/*
 * Ties every entity class to one EntityDescription and lists those descriptions for code that has
 * to walk them all. A class's attribute list is expanded by macro into its description, a static
 * local built on first use, which also asks derivedKeysOf() for the calculated keys and stores a
 * function that makes a new object. Each constructor hands the same description to StoreObject, so
 * an object and its class share one address. That address matters: StoreContext's registry key
 * compares the entity by pointer, so a copied description would no longer match.
 * EntityDescription::all() collects the pointers and builds whichever descriptions do not exist
 * yet.
 */
#include "app/store/StoreEntities.h"

#include "platform/Clock.h"

namespace {

// Runs once per entity, while the static in entityDescription() is being initialised. Each entry
// holds the key's name, the attributes it is declared to depend on, and the function that
// calculates it from an object. When a getter starts reading another attribute, the middle list
// has to be extended by hand, because nothing here checks one against the other.
std::vector<DerivedKeyDescription> derivedKeysOf(const QString& entity) {
    // The text compared is the class name as stringized by ORV_DEFINE_ENTITY, case included.
    // Renaming the class without changing this literal still compiles, but the entity then falls
    // through to the empty list and loses its derived key.
    if (entity == QLatin1String("ScanListObject")) {
        // The cast is unchecked. It holds because this entry goes only into the description of
        // ScanListObject, so the function must be given objects of that entity and no other.
        return {{QStringLiteral("isAllowEdit"), {QStringLiteral("isreplist"), QStringLiteral("fnsku")},
                 [](const StoreObject& o) { return QVariant(static_cast<const ScanListObject&>(o).isAllowEdit()); }}};
    }
    if (entity == QLatin1String("ConditionNotes")) {
        // Both attributes that displayMessage() reads are listed. Their order here is not their
        // precedence: the getter prefers associatedConditionMessage although message stands first.
        return {{QStringLiteral("displayMessage"), {QStringLiteral("message"), QStringLiteral("associatedConditionMessage")},
                 [](const StoreObject& o) { return QVariant(static_cast<const ConditionNotes&>(o).displayMessage()); }}};
    }
    return {};
}

}  // namespace

// Turns one line of an attribute list into one element of the vector, the attribute's name being
// the identifier as text. Setter is accepted but not used, since the lists pass three arguments
// per attribute. The comma at the end separates the elements, and a braced list allows it after
// the last one.
#define ORV_ATTRIBUTE_DESCRIPTION(name, Setter, Kind) AttributeDescription{QStringLiteral(#name), AttrKind::Kind, false},

// The entity description, built from the class's attribute list; the
// variadic part names the attributes the store keeps an index on.
#define ORV_DEFINE_ENTITY(Class, ATTRIBUTES, ...)                                                           \
    const EntityDescription& Class::entityDescription() {                                                   \
        static const EntityDescription description(                                                         \
            QStringLiteral(#Class), std::vector<AttributeDescription>{ATTRIBUTES(ORV_ATTRIBUTE_DESCRIPTION)}, \
            QStringList{__VA_ARGS__}, derivedKeysOf(QStringLiteral(#Class)),                                \
            +[]() -> StoreObject* { return new Class; });                                                   \
        return description;                                                                                 \
    }                                                                                                       \
    FetchRequest Class::fetchRequest() { return FetchRequest(QStringLiteral(#Class)); }

// Kept apart from ORV_DEFINE_ENTITY so that a class whose constructor does more, as Condition and
// ConditionNotes do, can write its own; using this macro for them too would define the constructor
// twice. entityDescription() is static, so it may be called before the base is constructed.
#define ORV_DEFINE_CONSTRUCTOR(Class) \
    Class::Class() : StoreObject(entityDescription()) {}

// Rows are found by their SKU (the ticket numbering, merges by SKU).
ORV_DEFINE_ENTITY(ScanListObject, ORV_ATTRIBUTES_ScanListObject, QStringLiteral("rowno"), QStringLiteral("mSKU"))
ORV_DEFINE_CONSTRUCTOR(ScanListObject)
ORV_DEFINE_ENTITY(Amazon, ORV_ATTRIBUTES_Amazon)
ORV_DEFINE_CONSTRUCTOR(Amazon)
ORV_DEFINE_ENTITY(APIUsage, ORV_ATTRIBUTES_APIUsage)
ORV_DEFINE_CONSTRUCTOR(APIUsage)
ORV_DEFINE_ENTITY(ActiveSTA, ORV_ATTRIBUTES_ActiveSTA)
ORV_DEFINE_CONSTRUCTOR(ActiveSTA)
ORV_DEFINE_ENTITY(Batch, ORV_ATTRIBUTES_Batch, QStringLiteral("batchid"))
ORV_DEFINE_CONSTRUCTOR(Batch)
ORV_DEFINE_ENTITY(BatchDetails, ORV_ATTRIBUTES_BatchDetails, QStringLiteral("batchid"), QStringLiteral("id"))
ORV_DEFINE_CONSTRUCTOR(BatchDetails)
ORV_DEFINE_ENTITY(BoxContent, ORV_ATTRIBUTES_BoxContent, QStringLiteral("batchid"))
ORV_DEFINE_CONSTRUCTOR(BoxContent)
ORV_DEFINE_ENTITY(Boxes, ORV_ATTRIBUTES_Boxes, QStringLiteral("packinggroupid"))
ORV_DEFINE_CONSTRUCTOR(Boxes)
ORV_DEFINE_ENTITY(Category, ORV_ATTRIBUTES_Category)
ORV_DEFINE_CONSTRUCTOR(Category)
ORV_DEFINE_ENTITY(Condition, ORV_ATTRIBUTES_Condition)
ORV_DEFINE_ENTITY(ConditionNotes, ORV_ATTRIBUTES_ConditionNotes)
ORV_DEFINE_ENTITY(Feed, ORV_ATTRIBUTES_Feed)
ORV_DEFINE_CONSTRUCTOR(Feed)
ORV_DEFINE_ENTITY(FeedSKU, ORV_ATTRIBUTES_FeedSKU, QStringLiteral("feedid"), QStringLiteral("sku"))
ORV_DEFINE_CONSTRUCTOR(FeedSKU)
ORV_DEFINE_ENTITY(ListingSend, ORV_ATTRIBUTES_ListingSend, QStringLiteral("listingid"))
ORV_DEFINE_CONSTRUCTOR(ListingSend)
ORV_DEFINE_ENTITY(Mapping, ORV_ATTRIBUTES_Mapping, QStringLiteral("upc"))
ORV_DEFINE_CONSTRUCTOR(Mapping)
ORV_DEFINE_ENTITY(MissingDimension, ORV_ATTRIBUTES_MissingDimension)
ORV_DEFINE_CONSTRUCTOR(MissingDimension)
ORV_DEFINE_ENTITY(Note1, ORV_ATTRIBUTES_Note)
ORV_DEFINE_CONSTRUCTOR(Note1)
ORV_DEFINE_ENTITY(Note2, ORV_ATTRIBUTES_Note)
ORV_DEFINE_CONSTRUCTOR(Note2)
ORV_DEFINE_ENTITY(Note3, ORV_ATTRIBUTES_Note)
ORV_DEFINE_CONSTRUCTOR(Note3)
ORV_DEFINE_ENTITY(Note4, ORV_ATTRIBUTES_Note)
ORV_DEFINE_CONSTRUCTOR(Note4)
ORV_DEFINE_ENTITY(Note5, ORV_ATTRIBUTES_Note)
ORV_DEFINE_CONSTRUCTOR(Note5)
ORV_DEFINE_ENTITY(Note6, ORV_ATTRIBUTES_Note)
ORV_DEFINE_CONSTRUCTOR(Note6)
ORV_DEFINE_ENTITY(PackingGroupDetails, ORV_ATTRIBUTES_PackingGroupDetails, QStringLiteral("packinggroupid"))
ORV_DEFINE_CONSTRUCTOR(PackingGroupDetails)
ORV_DEFINE_ENTITY(PackingGroups, ORV_ATTRIBUTES_PackingGroups, QStringLiteral("batchid"))
ORV_DEFINE_CONSTRUCTOR(PackingGroups)
ORV_DEFINE_ENTITY(Pallets, ORV_ATTRIBUTES_Pallets)
ORV_DEFINE_CONSTRUCTOR(Pallets)
ORV_DEFINE_ENTITY(ShelfLocation, ORV_ATTRIBUTES_ShelfLocation)
ORV_DEFINE_CONSTRUCTOR(ShelfLocation)
ORV_DEFINE_ENTITY(ShipFromAddress, ORV_ATTRIBUTES_ShipFromAddress)
ORV_DEFINE_CONSTRUCTOR(ShipFromAddress)
ORV_DEFINE_ENTITY(Shipments, ORV_ATTRIBUTES_Shipments, QStringLiteral("batchid"))
ORV_DEFINE_CONSTRUCTOR(Shipments)
// The ticket outbox is read oldest first, 20 at a time, and its records are
// found by id and by ticket number, however many tickets wait.
ORV_DEFINE_ENTITY(Tickets, ORV_ATTRIBUTES_Tickets, QStringLiteral("generated_date"), QStringLiteral("id"),
                  QStringLiteral("ticket_number"))
ORV_DEFINE_CONSTRUCTOR(Tickets)
// Every number the numbering draws is looked up here.
ORV_DEFINE_ENTITY(TicketNumberHeld, ORV_ATTRIBUTES_TicketNumberHeld, QStringLiteral("ticket_number"))
ORV_DEFINE_CONSTRUCTOR(TicketNumberHeld)
ORV_DEFINE_ENTITY(TicketFollowUp, ORV_ATTRIBUTES_TicketFollowUp, QStringLiteral("noted_date"))
ORV_DEFINE_CONSTRUCTOR(TicketFollowUp)
// Looked up by plan before every confirmation.
ORV_DEFINE_ENTITY(UnsettledConfirmation, ORV_ATTRIBUTES_UnsettledConfirmation, QStringLiteral("inboundplanid"))
ORV_DEFINE_CONSTRUCTOR(UnsettledConfirmation)

// A condition and a condition note are stamped with the moment they are made.
Condition::Condition() : StoreObject(entityDescription()) { setCreationDate(Clock::instance().now()); }

// The stamp is set on every construction, including one through the function stored in the
// description, so an object made to carry existing values shows the current time until its
// creation date is set again.
ConditionNotes::ConditionNotes() : StoreObject(entityDescription()) { setCreationDate(Clock::instance().now()); }

// The associated message wins over the note's own. With message "Worn" and associated message
// "Light wear" the result is "Light wear"; with the associated one null or empty it is "Worn";
// with neither, the result is empty.
QString ConditionNotes::displayMessage() const {
    const QString associated = associatedConditionMessage();
    if (!associated.isEmpty()) return associated;
    const QString text = message();
    if (!text.isEmpty()) return text;
    return QStringLiteral("");
}

// The list is filled by hand: defining an entity with the macros does not add it, so a new class
// needs a line here as well. The pointers refer to static locals and stay valid until the
// program's statics are destroyed.
const QList<const EntityDescription*>& EntityDescription::all() {
    static const QList<const EntityDescription*> entities{
        &ScanListObject::entityDescription(),   &Amazon::entityDescription(),
        &APIUsage::entityDescription(),         &ActiveSTA::entityDescription(),
        &Batch::entityDescription(),            &BatchDetails::entityDescription(),
        &BoxContent::entityDescription(),       &Boxes::entityDescription(),
        &Category::entityDescription(),         &Condition::entityDescription(),
        &ConditionNotes::entityDescription(),   &Feed::entityDescription(),
        &FeedSKU::entityDescription(),          &Mapping::entityDescription(),
        &MissingDimension::entityDescription(), &Note1::entityDescription(),
        &Note2::entityDescription(),            &Note3::entityDescription(),
        &Note4::entityDescription(),            &Note5::entityDescription(),
        &Note6::entityDescription(),            &PackingGroupDetails::entityDescription(),
        &PackingGroups::entityDescription(),    &Pallets::entityDescription(),
        &ShelfLocation::entityDescription(),    &ShipFromAddress::entityDescription(),
        &Shipments::entityDescription(),        &Tickets::entityDescription(),
        &ListingSend::entityDescription(),      &TicketNumberHeld::entityDescription(),
        &TicketFollowUp::entityDescription(), &UnsettledConfirmation::entityDescription(),
    };
    return entities;
}
