#pragma once

#include "engine/method_channel.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace parlavox::testing {

// The Runner's end of one channel in App tests: records each call and answers what the test
// sets (nothing by default).
class FakeChannel {
public:
    using Answer = std::function<engine::ChannelReply(const engine::MethodCall&)>;

    FakeChannel(engine::BinaryMessenger& messenger, const QString& name)
    {
        messenger.setHandler(name, [this](const engine::MethodCall& call, engine::MethodResponder respond) {
            calls.append(call);
            respond(answer ? answer(call) : engine::ChannelReply::value());
        });
    }

    QStringList methods() const
    {
        QStringList names;
        for (const auto& call : calls) names << call.method;
        return names;
    }
    QVariantMap arguments(qsizetype index) const { return calls.at(index).arguments.toMap(); }

    // Answers by method name; unknown methods get nothing.
    void answerWith(QHash<QString, engine::ChannelReply> replies)
    {
        answer = [replies = std::move(replies)](const engine::MethodCall& call) {
            return replies.value(call.method, engine::ChannelReply::value());
        };
    }

    QList<engine::MethodCall> calls;
    Answer answer;
};

} // namespace parlavox::testing
