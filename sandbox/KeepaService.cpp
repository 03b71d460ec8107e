// The Keepa price-history service, product lookup by code:
//   GET /keepa/product?key=..&domain=..&code=..
// Answers {"products":[{"asin":..,"title":..}]} for the two product codes
// the sandbox knows only here (kKeepaCodes: UPCs that no catalog search
// finds), {"products":[]} for any other code; the key and domain are checked
// as for the graph.
//
// Graph image:
//   GET /keepa/graphimage?key=..&domain=..&asin=..&range=..&width=..&height=..
//                        [&new=1&used=1&amazon=1&salesrank=1&cBackground=..&cFont=..&cAmazon=..&cNew=..&cUsed=..]
// Answers a PNG of the product's price curves over the range: a made-up but
// repeatable history around the product's fixture offers (the same query gives
// the same bytes). Curves: Amazon (the cheapest new FBA offer), New (the
// cheapest new offer) and Used (the cheapest offer of any other condition),
// each drawn only when its switch is "1" and the product has such offers.
//
// The access key must be the sandbox's (Sandbox::keepaAccessKey()); a missing
// or other key answers 401, an ASIN the catalog does not have 404, a domain
// outside 1 to 13 or a range outside 1 to 3650 days 400, each with a JSON
// {"error":{"type":..,"message":..}} body. width and height default to 500 and
// 200 and are kept within 100 to 2000.
#include "SandboxState.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace SandboxText;

namespace {

void keepaError(httplib::Response& res, int status, const QString& type, const QString& message) {
    answerJson(res, status, QJsonObject{{"error", QJsonObject{{"type", type}, {"message", message}}}});
}

QString queryText(const httplib::Request& req, const char* key) {
    const auto raw = rawQueryValue(req.target, QString::fromLatin1(key));
    return raw ? decoded(*raw) : QString();
}

int queryInt(const httplib::Request& req, const char* key, int fallback) {
    bool ok = false;
    const int value = queryText(req, key).toInt(&ok);
    return ok ? value : fallback;
}

QColor queryColor(const httplib::Request& req, const char* key, const char* fallback) {
    QString text = queryText(req, key);
    if (text.size() != 6) text = QString::fromLatin1(fallback);
    const QColor color(QLatin1Char('#') + text);
    return color.isValid() ? color : QColor(QLatin1Char('#') + QString::fromLatin1(fallback));
}

// The cheapest landed price of the offers that `take` selects; 0 when none.
template <class Pred>
double cheapest(const QJsonArray& offers, Pred take) {
    double best = 0;
    for (const QJsonValue& value : offers) {
        const QJsonObject offer = value.toObject();
        if (!take(offer)) continue;
        const double landed = offer.value("listingPrice").toDouble() + offer.value("shipping").toDouble();
        if (best == 0 || landed < best) best = landed;
    }
    return best;
}

// A repeatable walk of `points` prices around `level` (xorshift seeded by the key).
QList<double> history(double level, int points, quint32 seed) {
    QList<double> prices;
    quint32 s = seed ? seed : 0x9e3779b9u;
    double price = level;
    for (int i = 0; i < points; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const double step = (double(s % 1000) / 1000.0 - 0.5) * level * 0.08;
        price = std::clamp(price + step, level * 0.8, level * 1.25);
        prices.append(i == points - 1 ? level : price);  // today's price is the current offer
    }
    return prices;
}

QByteArray graphPng(const QJsonArray& offers, const httplib::Request& req, const QString& asin, int days) {
    const int width = std::clamp(queryInt(req, "width", 500), 100, 2000);
    const int height = std::clamp(queryInt(req, "height", 200), 100, 2000);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(queryColor(req, "cBackground", "ffffff"));

    auto isNew = [](const QJsonObject& o) { return o.value("condition").toString().compare("New", Qt::CaseInsensitive) == 0; };
    struct Curve {
        const char* flag;
        const char* colorKey;
        const char* fallback;
        double level;
    };
    const Curve curves[] = {
        {"amazon", "cAmazon", "ffba63",
         cheapest(offers, [&](const QJsonObject& o) { return isNew(o) && o.value("fulfilledByAmazon").toBool(); })},
        {"new", "cNew", "8888dd", cheapest(offers, isNew)},
        {"used", "cUsed", "000000", cheapest(offers, [&](const QJsonObject& o) { return !isNew(o); })},
    };
    double top = 0;
    for (const Curve& c : curves) top = std::max(top, c.level * 1.45);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot(10, 10, width - 20, height - 20);
    painter.setPen(QPen(queryColor(req, "cFont", "000000"), 1));
    painter.drawRect(plot);
    const int points = std::clamp(days, 2, 365);
    quint32 seed = quint32(qHash(asin)) ^ quint32(days);
    for (const Curve& c : curves) {
        ++seed;
        if (c.level <= 0 || top <= 0 || queryText(req, c.flag) != QLatin1String("1")) continue;
        const QList<double> prices = history(c.level, points, seed);
        QPainterPath path;
        for (int i = 0; i < prices.size(); ++i) {
            const QPointF at(plot.left() + plot.width() * i / (prices.size() - 1),
                             plot.bottom() - plot.height() * prices[i] / top);
            if (i == 0) {
                path.moveTo(at);
            } else {
                path.lineTo(at);
            }
        }
        painter.setPen(QPen(queryColor(req, c.colorKey, c.fallback), 2));
        painter.drawPath(path);
    }
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Product codes the Keepa service alone knows: code -> ASIN, title.
struct KeepaCode {
    const char* code;
    const char* asin;
    const char* title;
};
constexpr KeepaCode kKeepaCodes[] = {
    {"885909950805", "B0SBX00001", "Sandbox 32 inch TV"},
    {"036000291452", "0306406152", "Warehouse Birds"},
};

}  // namespace

void Sandbox::State::installKeepaService() {
    serve("GET", "/keepa/product", [this](const httplib::Request& req, httplib::Response& res) {
        QString expectedKey;
        {
            std::lock_guard lock(mutex);
            expectedKey = keepaAccessKey;
        }
        const QString key = queryText(req, "key");
        if (key.isEmpty() || key != expectedKey) {
            return keepaError(res, 401, "invalidKey", QStringLiteral("The access key is missing or not valid."));
        }
        const int domain = queryInt(req, "domain", 0);
        if (domain < 1 || domain > 13) {
            return keepaError(res, 400, "invalidDomain", QStringLiteral("domain must be 1 to 13."));
        }
        const QString code = queryText(req, "code");
        QJsonArray products;
        for (const KeepaCode& known : kKeepaCodes) {
            if (code == QLatin1String(known.code)) {
                products.append(QJsonObject{{"asin", QString::fromLatin1(known.asin)},
                                            {"title", QString::fromLatin1(known.title)},
                                            {"domainId", domain}});
            }
        }
        answerJson(res, 200, QJsonObject{{"timestamp", 0}, {"tokensLeft", 100}, {"products", products}});
    });

    serve("GET", "/keepa/graphimage", [this](const httplib::Request& req, httplib::Response& res) {
        QString expectedKey;
        {
            std::lock_guard lock(mutex);
            expectedKey = keepaAccessKey;
        }
        const QString key = queryText(req, "key");
        if (key.isEmpty() || key != expectedKey) {
            return keepaError(res, 401, "invalidKey", QStringLiteral("The access key is missing or not valid."));
        }
        const int domain = queryInt(req, "domain", 0);
        if (domain < 1 || domain > 13) {
            return keepaError(res, 400, "invalidDomain", QStringLiteral("domain must be 1 to 13."));
        }
        const int days = queryInt(req, "range", 90);
        if (days < 1 || days > 3650) {
            return keepaError(res, 400, "invalidRange", QStringLiteral("range must be 1 to 3650 days."));
        }
        const QString asin = queryText(req, "asin");
        const auto entry = asin.isEmpty() ? std::nullopt : findProduct(asin);
        if (!entry) {
            return keepaError(res, 404, "notFound", QStringLiteral("No product with ASIN '%1'.").arg(asin));
        }
        const QByteArray png = graphPng(entry->product.value("offers").toArray(), req, entry->asin(), days);
        res.status = 200;
        res.set_content(png.toStdString(), "image/png");
    });
}
