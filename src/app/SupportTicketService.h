#pragma once
#include <QString>

#include <functional>

class QWidget;

// How windows of earlier subsystems open the support-ticket window, which
// belongs to a later one: the support subsystem registers its opener at
// start-up; the main screen's Help and the SKU-error window's support button
// call open(). Until an opener is registered, nothing opens. GUI thread.
class SupportTicketService {
public:
    // Runs a new support-ticket window modally over `parent` until it closes;
    // a non-empty `attachment` is preset as its first file.
    using Opener = std::function<void(QWidget* parent, const QString& attachment)>;

    // An empty opener removes it.
    static void install(Opener opener);
    static bool isAvailable();
    // False (and nothing opens) when no opener is registered.
    static bool open(QWidget* parent, const QString& attachment = QString());
};
