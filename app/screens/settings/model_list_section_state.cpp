/*
 * Owns the card list of one model kind as a child object and passes its summary changes on as the
 * section's own, so bindings to caption and fraction update.
 */
#include "app/screens/settings/model_list_section_state.h"

namespace parlavox::screens {

// The list is built from services_ because the parameter has already been handed to the base class
// as an rvalue.
ModelListSectionState::ModelListSectionState(SettingsServices services, models::ModelKind kind,
                                             std::initializer_list<void (application::AppState::*)()> followed,
                                             QObject* parent)
    : SettingsSectionState(std::move(services), followed, parent),
      cards_(new ModelCardList(&services_.models, kind, services_.engine, this))
{
    connect(cards_, &ModelCardList::summaryChanged, this, &ModelListSectionState::changed);
}

} // namespace parlavox::screens
