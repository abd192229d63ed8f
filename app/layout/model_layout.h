#pragma once

#include "formatting_outcome.h"
#include "local_layout.h"
#include "app/core/ordered_json.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Layout by the language model: the prompt, the reply schema, chunking, parsing and fall-backs.
// The model only answers one word per sentence; the local layout renders and checks the result.
namespace parlavox::layout {

// One request window over the sentences of a document.
struct LayoutChunk {
    int contextStart = 0; // first sentence sent (two before start, except for the first chunk)
    int start = 0;        // first sentence decided by this reply
    int end = 0;          // after the last sentence sent and decided
    bool operator==(const LayoutChunk&) const = default;
};

// complete(schema, options, system prompt, user message) → the completion's text.
using CompletionFunction = std::function<QCoro::Task<QString>(core::OrderedJson, core::OrderedJson, QString, QString)>;

QString layoutSystemPrompt(bool allowBullets);
QString layoutUserMessage(const LayoutDocument& document, int contextStart, int end);
core::OrderedJson layoutReplySchema(int sentenceCount, bool allowBullets);
core::OrderedJson chatRequestBody(const core::OrderedJson& schema, const core::OrderedJson& options,
                                  const QString& systemPrompt, const QString& userMessage);
// The options of the two attempts: none, then temperature 0.2 with a fixed seed.
std::vector<core::OrderedJson> layoutAttempts();

// The words of the reply's "paragraphes" list, trimmed and lower-cased; none when unreadable.
std::optional<QStringList> parseLayoutReply(const QString& content);

std::vector<LayoutChunk> chunkSentences(const LayoutDocument& document, int contextSize);

// Decisions for the window of one chunk (entry i is sentence contextStart + i).
QCoro::Task<PartialDecisions> requestChunk(const CompletionFunction& complete, const LayoutDocument& document,
                                           LayoutChunk chunk, bool allowBullets);
QCoro::Task<Decisions> layOutChunks(const CompletionFunction& complete, const LayoutDocument& document, int contextSize,
                                    bool allowBullets);
// The model's layout of a text, or the cue-phrase layout of the same sentences when it fails.
QCoro::Task<FormattingOutcome> layOutWithCompletion(CompletionFunction complete, int contextSize, QString text,
                                                    bool allowBullets);

} // namespace parlavox::layout
