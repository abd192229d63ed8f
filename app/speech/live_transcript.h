#pragma once

#include <QString>
#include <QStringList>

namespace parlavox::speech {

enum class LivePace { keepingUp, behind, committedOnly };

QString livePaceName(LivePace pace);
// "LivePace.keepingUp"
QString toString(LivePace pace);

// What the live preview shows: committed texts, oldest first, and the tentative tail.
struct LiveTranscript {
    QStringList committed;
    QString tentative;
    LivePace pace = LivePace::keepingUp;

    // The committed texts, then the tentative one when there is one, joined by single spaces.
    QString text() const;
    LiveTranscript withTentative(QString text) const;
    // One more committed text; the tentative one is cleared.
    LiveTranscript withCommitted(QString text) const;
    // The tentative text survives only while keeping up.
    LiveTranscript withPace(LivePace next) const;

    bool operator==(const LiveTranscript&) const = default;
};

} // namespace parlavox::speech
