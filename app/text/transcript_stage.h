#pragma once

#include <QString>
#include <QStringView>

namespace parlavox::text {

// One step of the post-processing chain: takes the whole text and a language tag, returns the
// whole new text. Stages are plain functions; the chain's entry point is the asynchronous one.
class TranscriptStage {
public:
    virtual ~TranscriptStage() = default;
    virtual QString process(const QString& text, QStringView language) = 0;
};

} // namespace parlavox::text
