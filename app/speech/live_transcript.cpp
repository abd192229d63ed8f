/*
 * Models the preview's text as a value: the with-methods copy the transcript, change the copy and
 * return it, leaving the original as it was.
 */
#include "live_transcript.h"

namespace parlavox::speech {

QString livePaceName(LivePace pace)
{
    switch (pace) {
    case LivePace::keepingUp: return QStringLiteral("keepingUp");
    case LivePace::behind: return QStringLiteral("behind");
    case LivePace::committedOnly: return QStringLiteral("committedOnly");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString toString(LivePace pace)
{
    return QStringLiteral("LivePace.") + livePaceName(pace);
}

QString LiveTranscript::text() const
{
    QStringList parts = committed;
    if (!tentative.isEmpty()) parts << tentative;
    return parts.join(QLatin1Char(' '));
}

LiveTranscript LiveTranscript::withTentative(QString text) const
{
    LiveTranscript next = *this;
    next.tentative = std::move(text);
    return next;
}

LiveTranscript LiveTranscript::withCommitted(QString text) const
{
    LiveTranscript next = *this;
    next.committed << std::move(text);
    // The tail was decoded from audio that this window now covers, so keeping it would show the
    // same words twice.
    next.tentative.clear();
    return next;
}

LiveTranscript LiveTranscript::withPace(LivePace next) const
{
    LiveTranscript copy = *this;
    copy.pace = next;
    if (next != LivePace::keepingUp) copy.tentative.clear();
    return copy;
}

} // namespace parlavox::speech
