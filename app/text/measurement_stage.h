#pragma once

#include "app/text/measurement_formatter.h"
#include "app/text/transcript_stage.h"

#include <QHash>

#include <memory>

namespace parlavox::text {

// Writes spoken numbers and measurements as figures and symbols, with one formatter per
// language code, built on first use and kept until the process ends.
class MeasurementStage final : public TranscriptStage {
public:
    QString process(const QString& text, QStringView language) override;

private:
    QHash<QString, std::shared_ptr<const MeasurementFormatter>> formatters_;
};

} // namespace parlavox::text
