#pragma once

#include "app/text/transcript_stage.h"

#include <QList>
#include <QRegularExpression>

namespace parlavox::text {

class SpokenCommandProfile;

// Replaces spoken punctuation and layout commands, then tidies each line (spaces around
// punctuation, capitals, Spanish opening marks) and the blank lines between them.
class SpokenCommandStage final : public TranscriptStage {
public:
    SpokenCommandStage();
    QString process(const QString& text, QStringView language) override;

    // One pattern of the clean-up of each line and the text that replaces its matches.
    struct CleanupEntry {
        QRegularExpression pattern;
        QString replacement;
        // False when the pattern cannot change the line: the regular expression is not run.
        bool (*mayChange)(QStringView line);
    };

    // The steps, for the tests of each step.
    static QString applyRules(const QString& text, const SpokenCommandProfile& profile);
    QString cleanLine(const QString& line, const SpokenCommandProfile& profile) const;
    static QString joinLines(const QStringList& lines);
    const QList<CleanupEntry>& cleanupTable() const { return cleanup_; }

private:
    QString capitalise(const QString& line, bool pastOpeningMarks) const;
    static QString addOpeningMarks(const QString& line);

    QList<CleanupEntry> cleanup_;
    QRegularExpression capitalisation_;
    QRegularExpression capitalisationPastMarks_;
};

} // namespace parlavox::text
