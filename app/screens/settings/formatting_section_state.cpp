/*
 * Presents the layout settings for reports beside a list of instruct models. Reads come from the
 * application state, while edits go through the models controller, so a getter shows a new value
 * only once the state holds it. Enums are exchanged with QML by name in both directions.
 */
#include "app/screens/settings/formatting_section_state.h"

#include "app/application/app_state.h"
#include "app/screens/config_setting.h"
#include "app/screens/settings/models_view_controller.h"

namespace parlavox::screens {

using application::AppState;

// The base class receives the model kind and the three state signals that this section's values
// depend on. A property added here that reads other state needs its signal in this list too, or
// its binding will not refresh.
FormattingSectionState::FormattingSectionState(SettingsServices services, QObject* parent)
    : ModelListSectionState(
        std::move(services), models::ModelKind::instruct,
        {&AppState::appConfigChanged, &AppState::isFormattingDegradedChanged, &AppState::preferredInstructModelChanged},
        parent)
{}

QString FormattingSectionState::formattingMode() const
{
    return core::enumName(services_.state.preferredFormattingMode());
}

bool FormattingSectionState::isFormattingDegraded() const
{
    return services_.state.isFormattingDegraded();
}

bool FormattingSectionState::beautify() const
{
    return services_.state.prefersBeautifyLLMFormatting();
}

QString FormattingSectionState::residency() const
{
    return core::enumName(services_.state.formattingModelResidency());
}

void FormattingSectionState::setFormattingMode(const QString& mode)
{
    ModelsViewController& models = services_.models;
    // The explicit enum type ties the name to ReportFormattingMode; the lambda returns the
    // controller's result so that the helper can handle the save.
    saveNamedSetting<core::ReportFormattingMode>(
        mode, [&models](auto value) { return models.setReportFormattingMode(value); },
        QStringLiteral("Saving the layout mode"));
}

void FormattingSectionState::setBeautify(bool beautify)
{
    save(services_.models.setBeautify(beautify), QStringLiteral("Saving the beautify switch"));
}

void FormattingSectionState::setResidency(const QString& residency)
{
    ModelsViewController& models = services_.models;
    saveNamedSetting<core::FormattingModelResidency>(
        residency, [&models](auto value) { return models.setResidency(value); },
        QStringLiteral("Saving the model residency"));
}

} // namespace parlavox::screens
