#pragma once

#include "app/models/model_kind.h"
#include "app/screens/settings/model_card_list.h"
#include "app/screens/settings/settings_section_state.h"

namespace parlavox::screens {

// A section that lists the models of one kind: their cards and the caption of the disk space
// the downloaded ones use.
class ModelListSectionState : public parlavox::screens::SettingsSectionState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    // A ModelCardList.
    Q_PROPERTY(QObject* cards READ cards CONSTANT)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)

public:
    ModelCardList* cardList() const { return cards_; }
    QObject* cards() const { return cards_; }
    QString caption() const { return cards_->storageCaption(); }
    double fraction() const { return cards_->storageFraction(); }

protected:
    ModelListSectionState(SettingsServices services, models::ModelKind kind,
                          std::initializer_list<void (application::AppState::*)()> followed, QObject* parent);

private:
    ModelCardList* cards_;
};

} // namespace parlavox::screens
