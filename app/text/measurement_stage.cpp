/*
 * Text whose language profile lacks number words or units is returned untouched; otherwise the
 * formatter is found by profile code, so languages resolving to one profile share it.
 */
#include "app/text/measurement_stage.h"

#include "app/text/spoken_command_profile.h"

namespace parlavox::text {

QString MeasurementStage::process(const QString& text, QStringView language)
{
    const SpokenCommandProfile& profile = spokenCommandProfileFor(language);
    if (!profile.numberProfile().supportsMeasurements()) return text;
    auto& formatter = formatters_[profile.code()];
    if (!formatter) formatter = std::make_shared<const MeasurementFormatter>(profile.numberProfile());
    return formatter->format(text);
}

} // namespace parlavox::text
