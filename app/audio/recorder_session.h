#pragma once

#include "app/audio/recorder_state.h"

#include <QObject>
#include <QProperty>

namespace parlavox::audio {

// The dictation recorder owned by the application store. For now it publishes its state only.
class RecorderSession : public QObject {
    Q_OBJECT

public:
    explicit RecorderSession(QObject* parent = nullptr) : QObject(parent) {}

    RecorderState state() const { return state_.value(); }
    QBindable<RecorderState> bindableState() { return &state_; }

    QString toString() const { return QStringLiteral("RecorderSession(") + audio::toString(state()) + QStringLiteral(")"); }

signals:
    void stateChanged();

protected:
    void setState(RecorderState state) { state_.setValue(state); }

private:
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(RecorderSession, RecorderState, state_, RecorderState::idle,
                                         &RecorderSession::stateChanged)
};

} // namespace parlavox::audio
