#pragma once
// The condition-note builder as the detailed listing's Grade button uses it.
// The builder window belongs to the preferences subsystem; when it lands it
// installs a factory here, which makes the "cmdGrade" command available.
// Until then Grade stays unavailable (disabled) and nothing is graded.
#include <QString>

#include <functional>
#include <memory>

class DetailedListingHost;
class QWidget;

class DetailedListingNoteBuilder {
public:
    // The command that the Grade button follows.
    static inline const QString kGradeCommand = QStringLiteral("cmdGrade");

    virtual ~DetailedListingNoteBuilder() = default;

    // True: Finish stores the note and the quantity, sets FormClosedOK and
    // ends the modal run; Close ends it with FormClosedOK false.
    virtual void setFromDetailedScreen(bool fromDetailedScreen) = 0;
    // The condition code to preselect; empty for none.
    virtual void setSelectedCondition(const QString& conditionCode) = 0;
    virtual void setMMainScreen(DetailedListingHost* mainScreen) = 0;
    // Clears the chosen snippets and the final text.
    virtual void Reset() = 0;
    // Shows the builder (preselecting the condition) and runs it as the
    // application's modal window; returns when that run ends.
    virtual void showWindow(QWidget* sender) = 0;

    virtual bool FormClosedOK() const = 0;
    virtual int SelectedQuantity() const = 0;
    virtual QString SelectedCondition() const = 0;
    virtual QString SelectedNote() const = 0;

    using Factory = std::function<std::unique_ptr<DetailedListingNoteBuilder>()>;
    // An empty factory removes the builder. Sets the availability of kGradeCommand.
    static void install(Factory factory);
    static bool available();
    // A new builder, or null when none is installed.
    static std::unique_ptr<DetailedListingNoteBuilder> create();
};
