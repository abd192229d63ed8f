// What the language-model server answers: the chat-completion object, the content of its
// message (the layout decisions) and an error body.
#include "app/layout/llama_chat.h"
#include "app/layout/llm_server_error.h"
#include "app/layout/model_layout.h"
#include "fuzz_input.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace parlavox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::FuzzInput(data, size).rest();
    const QString content = QString::fromUtf8(bytes);
    if (const auto words = layout::parseLayoutReply(content)) {
        for (const QString& word : *words) {
            if (word != word.trimmed()) __builtin_trap(); // words come back trimmed
        }
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject()) {
        try {
            (void)layout::parseLayoutReply(layout::completionContent(document.object()));
        } catch (const layout::LlmServerError&) {
            // No completion, a cut one, or one of another shape: refused, as the reader says.
        }
    }
    (void)layout::describeErrorBody(bytes);
    return 0;
}
