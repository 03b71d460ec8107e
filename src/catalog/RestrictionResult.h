#pragma once
// The listing restrictions of one item and condition (listings/2021-08-01),
// read by a hand-written walk. A key that is absent leaves its field empty.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct RestrictionLink {
    QString resource;  // address of the marketplace page that goes with the reason
    QString verb;
    QString title;  // the page's title, used as a button title
    QString type;   // never read
};

struct RestrictReason {
    QString message;
    QString reasonCode;
    std::optional<QList<RestrictionLink>> links;
};

struct Restriction {
    QString marketplaceId;
    QString conditionType;
    std::optional<QList<RestrictReason>> reasons;
};

class RestrictionResult {
public:
    std::optional<QList<Restriction>> restrictions;
    QString error;  // empty on success, else the text to show

    QString errorText() const { return error; }
    // A 200 reply: the walk of a JSON object that holds "restrictions";
    // nothing for a body that cannot be read as restrictions.
    static std::optional<RestrictionResult> fromJson(const QByteArray& body);

    // At each level a list gives one record per element and a single object
    // a list of one.
    static RestrictionResult initFromDictionary(const QJsonObject& object);
    void parseItemData(const QJsonValue& restrictionsValue);
    static QList<RestrictReason> parseReason(const QJsonValue& reasonsValue);
    static QList<RestrictionLink> parseLinks(const QJsonValue& linksValue);

    // Restricted when the list holds at least one entry.
    bool isRestricted() const { return restrictions && !restrictions->isEmpty(); }
};
