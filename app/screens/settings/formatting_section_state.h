#pragma once

#include "app/screens/settings/model_list_section_state.h"

namespace parlavox::screens {

// The formatting section: how reports are laid out, the writing models (instruct models, the
// cards) and the note options.
class FormattingSectionState : public parlavox::screens::ModelListSectionState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window")
    Q_PROPERTY(QString formattingMode READ formattingMode NOTIFY changed)
    Q_PROPERTY(bool isFormattingDegraded READ isFormattingDegraded NOTIFY changed)
    Q_PROPERTY(bool beautify READ beautify NOTIFY changed)
    Q_PROPERTY(QString residency READ residency NOTIFY changed)

public:
    explicit FormattingSectionState(SettingsServices services, QObject* parent = nullptr);

    QString formattingMode() const;
    bool isFormattingDegraded() const;
    bool beautify() const;
    QString residency() const;

    Q_INVOKABLE void setFormattingMode(const QString& mode);
    Q_INVOKABLE void setBeautify(bool beautify);
    Q_INVOKABLE void setResidency(const QString& residency);
};

} // namespace parlavox::screens
