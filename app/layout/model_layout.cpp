/*
 * Has a language model label each sentence as staying in its paragraph, opening a new one or
 * becoming a list, and leaves the rendering to the local layout. layOutWithCompletion segments the
 * text, layOutChunks walks over windows of sentences one after another, and requestChunk sends one
 * window and turns the reply into optional decisions. The answers are merged by sentence index,
 * and normaliseDecisions turns them into a full list. If one window fails for good, the model's
 * answers for the whole text are dropped and the cue-phrase decisions take their place.
 */
#include "model_layout.h"

#include "llm_server_error.h"

#include "app/core/error.h"
#include "app/core/app_logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace parlavox::layout {

namespace {

// Counts 2.6 UTF-16 code units as one token and rounds up: 100 units give 39 tokens, and any
// non-empty text gives at least 1.
int tokenEstimate(qsizetype length)
{
    return static_cast<int>(std::ceil(static_cast<double>(length) / 2.6));
}

// A sentence can hold line breaks of its own; flattening them keeps each sentence on a single
// numbered line of the user message.
QString collapseWhitespace(const QString& text)
{
    static const QRegularExpression runs(QStringLiteral("\\s+"));
    QString out = text;
    out.replace(runs, QStringLiteral(" "));
    return out.trimmed();
}

// The capture is lazy, so it stops at the first closing fence, and [\s\S] lets it run across line
// breaks.
const QRegularExpression& fencedBlock()
{
    static const QRegularExpression re(QStringLiteral("```(?:json)?\\s*([\\s\\S]*?)```"));
    return re;
}

} // namespace

// The three quoted words are a contract with layoutReplySchema and requestChunk: a word renamed
// here must be renamed there too, or its decisions are lost.
QString layoutSystemPrompt(bool allowBullets)
{
    QStringList rows = {
        QStringLiteral("Tu es un outil de mise en page pour comptes rendus médicaux dictés."),
        QString(),
        QStringLiteral(
            "On te donne les phrases d'une dictée, numérotées de 1 à N. Tu ne récris JAMAIS le texte et tu ne "
            "le recopies pas : tu décides seulement, pour chaque phrase, si elle reste dans le paragraphe en "
            "cours ou si elle en commence un nouveau."),
        QString(),
        QStringLiteral("Réponds par un tableau JSON de N valeurs, une par phrase, dans l'ordre :"),
        QStringLiteral("- \"suite\" : la phrase reste dans le paragraphe précédent"),
        QStringLiteral("- \"nouveau\" : la phrase commence un nouveau paragraphe"),
    };
    if (allowBullets)
        rows << QStringLiteral("- \"liste\" : la phrase est une énumération et devient une liste à puces");
    rows << QString() << QStringLiteral("RÈGLES") << QStringLiteral("1. La phrase 1 est toujours \"nouveau\".")
         << QStringLiteral(
                "2. Mets \"nouveau\" quand le sujet change : motif de consultation, antécédents, histoire de "
                "la maladie, examen clinique, examens complémentaires, conclusion, conduite à tenir, "
                "traitement, prochain rendez-vous.")
         << QStringLiteral("3. Une phrase qui commence par un mot-charnière dicté — « pour rappel », « à l'examen », "
                           "« au total », « en conclusion », « je prévois », « je revois » — est presque toujours "
                           "\"nouveau\".")
         << QStringLiteral(
                "4. Un paragraphe contient deux à quatre phrases. Deux \"nouveau\" de suite sont rares. Plus "
                "de cinq \"suite\" d'affilée le sont aussi.");
    if (allowBullets) {
        rows << QStringLiteral("5. Mets \"liste\" sur une phrase — et seulement sur une phrase — qui énumère au moins "
                               "trois éléments séparés par des virgules à l'intérieur d'elle-même. Des phrases "
                               "distinctes ne sont jamais une énumération. Dans le doute, mets \"suite\".");
    }
    // The closing rule follows the optional bullet rule, so it is number 6 with bullets and 5
    // without.
    rows << (allowBullets ? QStringLiteral("6") : QStringLiteral("5"))
            + QStringLiteral(". Le tableau contient exactement N valeurs.");
    return rows.join(u'\n');
}

// Numbering restarts at 1 in each window. With contextStart 8 and end 20 the model sees sentences
// 1 to 12 and is asked for 12 values, so entry i of the reply belongs to sentence contextStart +
// i.
QString layoutUserMessage(const LayoutDocument& document, int contextStart, int end)
{
    QString message;
    for (int i = contextStart; i < end; ++i) {
        message += QString::number(i - contextStart + 1) + QStringLiteral(". ")
            + collapseWhitespace(document.sentences[i].text) + u'\n';
    }
    message += u'\n';
    message += QStringLiteral("Réponds avec exactement %1 valeurs.").arg(end - contextStart);
    return message;
}

// Equal minItems and maxItems pin the list to one value per sentence. "liste" is in the enum only
// when bullets are allowed, matching the prompt.
core::OrderedJson layoutReplySchema(int sentenceCount, bool allowBullets)
{
    QJsonArray words{QStringLiteral("suite"), QStringLiteral("nouveau")};
    if (allowBullets) words.append(QStringLiteral("liste"));
    auto items = core::OrderedJson::object();
    items.set(QStringLiteral("type"), QStringLiteral("string")).set(QStringLiteral("enum"), words);
    auto list = core::OrderedJson::object();
    list.set(QStringLiteral("type"), QStringLiteral("array"))
        .set(QStringLiteral("minItems"), sentenceCount)
        .set(QStringLiteral("maxItems"), sentenceCount)
        .set(QStringLiteral("items"), items);
    auto properties = core::OrderedJson::object();
    properties.set(QStringLiteral("paragraphes"), list);
    auto schema = core::OrderedJson::object();
    schema.set(QStringLiteral("type"), QStringLiteral("object"))
        .set(QStringLiteral("additionalProperties"), false)
        .set(QStringLiteral("required"), QJsonArray{QStringLiteral("paragraphes")})
        .set(QStringLiteral("properties"), properties);
    return schema;
}

core::OrderedJson chatRequestBody(const core::OrderedJson& schema, const core::OrderedJson& options,
                                  const QString& systemPrompt, const QString& userMessage)
{
    auto system = core::OrderedJson::object();
    system.set(QStringLiteral("role"), QStringLiteral("system")).set(QStringLiteral("content"), systemPrompt);
    auto user = core::OrderedJson::object();
    user.set(QStringLiteral("role"), QStringLiteral("user")).set(QStringLiteral("content"), userMessage);
    auto jsonSchema = core::OrderedJson::object();
    jsonSchema.set(QStringLiteral("name"), QStringLiteral("mise_en_page"))
        .set(QStringLiteral("schema"), schema)
        .set(QStringLiteral("strict"), true);
    auto responseFormat = core::OrderedJson::object();
    responseFormat.set(QStringLiteral("type"), QStringLiteral("json_schema"))
        .set(QStringLiteral("json_schema"), jsonSchema);
    auto body = core::OrderedJson::object();
    body.set(QStringLiteral("messages"), core::OrderedJson::array().append(system).append(user))
        .set(QStringLiteral("temperature"), 0.0)
        .set(QStringLiteral("cache_prompt"), true)
        .set(QStringLiteral("response_format"), responseFormat);
    // Merged after the defaults because the retry brings a temperature of its own, which has to
    // win over the 0.0 set above.
    body.merge(options);
    return body;
}

// The empty first entry keeps the defaults of chatRequestBody. Repeating a request at temperature
// 0 would tend to give the same unusable reply, so the second one samples a little, with a fixed
// seed to keep it repeatable.
std::vector<core::OrderedJson> layoutAttempts()
{
    auto retry = core::OrderedJson::object();
    retry.set(QStringLiteral("temperature"), 0.2).set(QStringLiteral("seed"), 20260829);
    return {core::OrderedJson::object(), retry};
}

// Tries up to three readings of the reply, strictest first: the whole text, the inside of a code
// fence, then everything from the first "{" to the last "}". The last one copes with prose around
// the object. Neither the number of words nor their spelling is checked here; requestChunk deals
// with both.
std::optional<QStringList> parseLayoutReply(const QString& content)
{
    QStringList candidates{content.trimmed()};
    const auto fenced = fencedBlock().match(content);
    if (fenced.hasMatch()) candidates << fenced.captured(1).trimmed();
    const qsizetype open = content.indexOf(u'{');
    const qsizetype close = content.lastIndexOf(u'}');
    if (open >= 0 && close > open) candidates << content.mid(open, close - open + 1);
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty()) continue;
        const QJsonDocument document = QJsonDocument::fromJson(candidate.toUtf8());
        if (!document.isObject()) continue;
        const QJsonValue list = document.object().value(QStringLiteral("paragraphes"));
        // An object that parses but has no such list ends the search; the looser readings are not
        // tried after it.
        if (!list.isArray()) return std::nullopt;
        QStringList values;
        for (const QJsonValue& value : list.toArray()) values << core::jsonText(value).trimmed().toLower();
        return values;
    }
    return std::nullopt;
}

// Packs sentences greedily into windows. The start to end ranges follow each other without gaps or
// overlap and cover every sentence once; only contextStart reaches back into the previous window.
std::vector<LayoutChunk> chunkSentences(const LayoutDocument& document, int contextSize)
{
    const int count = static_cast<int>(document.sentences.size());
    if (count == 0) return {};
    // What is left of the context after a fixed reserve and 3 tokens per sentence, with a 15
    // percent margin. For a context of 2048 and 40 sentences: (2048 - 120 - 676) / 1.15 gives
    // 1088. The clamp keeps a small or even negative result at 256 and a large one at 2400.
    const int budget = std::clamp(static_cast<int>(std::floor((contextSize - 3.0 * count - 676.0) / 1.15)), 256, 2400);
    if (tokenEstimate(document.text.size()) <= budget) return {{0, 0, count}};
    std::vector<LayoutChunk> chunks;
    int start = 0;
    while (start < count) {
        // Two earlier sentences are sent again so that the model sees what the window continues
        // from. The max matters when the first window held a single sentence: start is then 1 and
        // the context begins at 0. These repeated sentences are not counted in sum.
        const int contextStart = chunks.empty() ? 0 : std::max(0, start - 2);
        int end = start;
        int sum = 0;
        while (end < count) {
            const int estimate = tokenEstimate(document.sentences[end].text.size());
            // The end > start test lets the first sentence in whatever its size. Without it, a
            // sentence larger than the budget would leave end equal to start and the outer loop
            // would never advance.
            if (end > start && sum + estimate > budget) break;
            sum += estimate;
            ++end;
        }
        chunks.push_back({contextStart, start, end});
        start = end;
    }
    return chunks;
}

// Returns the decisions of the first attempt with a readable, non-empty reply, and rethrows the
// last failure when no attempt has one. The function and the document are held by reference across
// suspensions, so the caller must keep both alive until the task finishes.
QCoro::Task<PartialDecisions> requestChunk(const CompletionFunction& complete, const LayoutDocument& document,
                                           LayoutChunk chunk, bool allowBullets)
{
    const int n = chunk.end - chunk.contextStart;
    const QString system = layoutSystemPrompt(allowBullets);
    const QString user = layoutUserMessage(document, chunk.contextStart, chunk.end);
    const core::OrderedJson schema = layoutReplySchema(n, allowBullets);
    std::exception_ptr lastFailure;
    for (const core::OrderedJson& options : layoutAttempts()) {
        try {
            auto completing = complete(schema, options, system, user);
            const QString content = co_await completing;
            const std::optional<QStringList> values = parseLayoutReply(content);
            if (!values || values->isEmpty())
                throw LlmServerError(QStringLiteral("the model did not return a readable layout"));
            PartialDecisions decisions(n);
            // A reply of the wrong length is still used: surplus words are ignored, and missing or
            // unknown ones leave their entry empty for normaliseDecisions.
            for (int i = 0; i < n && i < values->size(); ++i) {
                const QString& word = (*values)[i];
                if (word == u"suite")
                    decisions[i] = ParagraphDecision::continues;
                else if (word == u"nouveau")
                    decisions[i] = ParagraphDecision::breaks;
                else if (word == u"liste")
                    decisions[i] = allowBullets ? ParagraphDecision::bullets : ParagraphDecision::continues;
            }
            co_return decisions;
        } catch (const LlmServerError&) {
            lastFailure = std::current_exception();
        } catch (...) {
            // Anything else (an unexpected reply shape) becomes a server error carrying its text.
            lastFailure = std::make_exception_ptr(LlmServerError(core::failureText(std::current_exception())));
        }
    }
    // lastFailure is set by now: there are two attempts, and each one either returns or stores its
    // exception. An empty attempt list would make this a rethrow of null, which is undefined.
    std::rethrow_exception(lastFailure);
}

QCoro::Task<Decisions> layOutChunks(const CompletionFunction& complete, const LayoutDocument& document, int contextSize,
                                    bool allowBullets)
{
    const int count = static_cast<int>(document.sentences.size());
    PartialDecisions decisions(count);
    for (const LayoutChunk& chunk : chunkSentences(document, contextSize)) {
        auto requesting = requestChunk(complete, document, chunk, allowBullets);
        const PartialDecisions answer = co_await requesting;
        // Only the window's own sentences are taken; answers for the repeated context are dropped,
        // so the earlier window's decisions stand. For a window {8, 10, 20}, sentence 10 reads
        // answer[2].
        for (int i = chunk.start; i < chunk.end; ++i) decisions[i] = answer[i - chunk.contextStart];
    }
    co_return normaliseDecisions(decisions, count, document);
}

// The parameters are taken by value so that they live in the coroutine frame and survive each
// suspension, whatever the caller does with its own copies.
QCoro::Task<FormattingOutcome> layOutWithCompletion(CompletionFunction complete, int contextSize, QString text,
                                                    bool allowBullets)
{
    auto segmented = segmentForLayout(text);
    // A text that segmentation turns away gets its guard outcome at once, and the model is not
    // asked.
    if (auto* guard = std::get_if<FormattingOutcome>(&segmented)) co_return *guard;
    const LayoutDocument document = std::get<LayoutDocument>(std::move(segmented));
    QString failure;
    try {
        auto deciding = layOutChunks(complete, document, contextSize, allowBullets);
        const Decisions decisions = co_await deciding;
        // Building the outcome is inside the try as well, so an exception thrown here also leads
        // to the cue-phrase layout.
        co_return buildVerifiedOutcome(document, decisions, FormattingOutcomeKind::model, std::nullopt);
    } catch (...) {
        failure = core::failureText(std::current_exception());
    }
    core::AppLogger::instance().warning(QStringLiteral("Layout fell back to the cue words: ") + failure);
    // The failure text travels in the outcome as its reason, and the deterministic kind lets
    // callers tell this result from the model's.
    co_return buildVerifiedOutcome(document, decideLocally(document, allowBullets),
                                   FormattingOutcomeKind::deterministic, failure);
}

} // namespace parlavox::layout
