#include "preferences/DetailedNoteBuilder.h"

#include "platform/Modal.h"
#include "preferences/OVNoteBuilder.h"

DetailedNoteBuilder::DetailedNoteBuilder() : m_builder(std::make_unique<OVNoteBuilder>()) {}

DetailedNoteBuilder::~DetailedNoteBuilder() = default;

void DetailedNoteBuilder::setFromDetailedScreen(bool fromDetailedScreen) {
    m_builder->FromDetailedScreen = fromDetailedScreen;
}

void DetailedNoteBuilder::setSelectedCondition(const QString& conditionCode) {
    m_builder->SelectedCondition = conditionCode;
}

void DetailedNoteBuilder::setMMainScreen(DetailedListingHost*) { m_builder->mMainScreen = nullptr; }

void DetailedNoteBuilder::Reset() { m_builder->Reset(); }

void DetailedNoteBuilder::showWindow(QWidget*) {
    // Every way out of the run sets the result; none is left from the last one.
    m_builder->FormClosedOK = false;
    m_builder->showWindow();
    Modal::run(*m_builder);
}

bool DetailedNoteBuilder::FormClosedOK() const { return m_builder->FormClosedOK; }

int DetailedNoteBuilder::SelectedQuantity() const { return m_builder->SelectedQuantity; }

QString DetailedNoteBuilder::SelectedCondition() const { return m_builder->SelectedCondition; }

QString DetailedNoteBuilder::SelectedNote() const { return m_builder->SelectedNote; }
