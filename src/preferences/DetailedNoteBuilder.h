#pragma once
#include "scanlist/DetailedListingNoteBuilder.h"

#include <memory>

class OVNoteBuilder;

// The note builder as the detailed listing window's Grade button runs it:
// one builder window per detailed listing window, in detailed mode, run
// modally over it.
class DetailedNoteBuilder : public DetailedListingNoteBuilder {
public:
    DetailedNoteBuilder();
    ~DetailedNoteBuilder() override;

    void setFromDetailedScreen(bool fromDetailedScreen) override;
    void setSelectedCondition(const QString& conditionCode) override;
    // The detailed builder hands nothing to the main screen itself.
    void setMMainScreen(DetailedListingHost* mainScreen) override;
    void Reset() override;
    void showWindow(QWidget* sender) override;

    bool FormClosedOK() const override;
    int SelectedQuantity() const override;
    QString SelectedCondition() const override;
    QString SelectedNote() const override;

    OVNoteBuilder& window() { return *m_builder; }

private:
    std::unique_ptr<OVNoteBuilder> m_builder;
};
