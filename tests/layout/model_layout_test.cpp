/*
 * Checks how dictated text becomes a layout request and how the model's reply becomes paragraphs.
 * The first tests take the plain pieces: prompt, JSON body, reply parser and chunking. The later
 * ones drive requestChunk and layOutWithCompletion over real loopback HTTP, through a completion
 * function that viaStub builds around a StubHttpServer. A test queues the stub's responses in the
 * order the attempts will take them, awaits the coroutine, then compares the decisions, the
 * failure text or the request bodies the stub recorded. Sentence ranges are half-open, so {0, 0,
 * 3} covers a three-sentence document with no leading context.
 */
#include "app/layout/llama_chat.h"
#include "app/layout/llama_server_manager.h"
#include "app/layout/llm_server_error.h"
#include "app/layout/model_layout.h"

#include "stub_http_server.h"
#include "support/async.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>

#include <gtest/gtest.h>

using namespace parlavox::layout;
using parlavox::testing::StubHttpServer;

namespace {

using D = ParagraphDecision;

// The text has to be one that segmentForLayout turns into a document; its variant can hold another
// outcome instead.
LayoutDocument documentOf(const QString& text)
{
    // ASSERT_TRUE cannot be used in a function that returns a value. The expectation records the
    // failure, and std::get then throws std::bad_variant_access, which ends the test.
    auto segmented = segmentForLayout(text);
    EXPECT_TRUE(std::holds_alternative<LayoutDocument>(segmented));
    return std::get<LayoutDocument>(segmented);
}

// Builds the envelope of a chat completion, with the text at choices[0].message.content. Layout
// JSON passed as content is therefore a string inside JSON and gets parsed a second time by the
// receiver. A finishReason of "length" imitates a reply that ran into its token limit.
QByteArray completion(const QString& content, const QString& finishReason = QStringLiteral("stop"))
{
    QJsonObject message{{"role", "assistant"}, {"content", content}};
    QJsonObject choice{{"index", 0}, {"finish_reason", finishReason}, {"message", message}};
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// Posts every completion to the stub, as the manager does to the real server.
CompletionFunction viaStub(StubHttpServer& stub, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    // The captures live in the returned function object, not in the coroutine frame, and the stub
    // is held by reference, so both have to outlive the task. The parameters are taken by value so
    // that the coroutine owns its copies across the co_await.
    return [&stub, timeout](parlavox::core::OrderedJson schema, parlavox::core::OrderedJson options, QString system,
                            QString user) -> QCoro::Task<QString> {
        const QByteArray body = chatRequestBody(schema, options, system, user).toJson();
        const QJsonObject reply = co_await postChatCompletion(stub.port(), body, timeout);
        co_return completionContent(reply);
    };
}

} // namespace

// The prompt is compared word for word, so a change of wording in layoutSystemPrompt needs the
// same change here.
TEST(ModelLayoutTest, SystemPromptAndUserMessage)
{
    const QString withoutLists = QStringLiteral(
        "Tu es un outil de mise en page pour comptes rendus médicaux dictés.\n"
        "\n"
        "On te donne les phrases d'une dictée, numérotées de 1 à N. Tu ne récris JAMAIS le texte et tu ne le recopies "
        "pas : tu décides seulement, pour chaque phrase, si elle reste dans le paragraphe en cours ou si elle en "
        "commence un nouveau.\n"
        "\n"
        "Réponds par un tableau JSON de N valeurs, une par phrase, dans l'ordre :\n"
        "- \"suite\" : la phrase reste dans le paragraphe précédent\n"
        "- \"nouveau\" : la phrase commence un nouveau paragraphe\n"
        "\n"
        "RÈGLES\n"
        "1. La phrase 1 est toujours \"nouveau\".\n"
        "2. Mets \"nouveau\" quand le sujet change : motif de consultation, antécédents, histoire de la maladie, "
        "examen clinique, examens complémentaires, conclusion, conduite à tenir, traitement, prochain rendez-vous.\n"
        "3. Une phrase qui commence par un mot-charnière dicté \u2014 « pour rappel », « à l'examen », « au total », "
        "« en conclusion », « je prévois », « je revois » \u2014 est presque toujours \"nouveau\".\n"
        "4. Un paragraphe contient deux à quatre phrases. Deux \"nouveau\" de suite sont rares. Plus de cinq "
        "\"suite\" d'affilée le sont aussi.\n"
        "5. Le tableau contient exactement N valeurs.");
    EXPECT_EQ(layoutSystemPrompt(false), withoutLists);

    // Allowing lists turns 14 lines into 16: the "liste" value is inserted at index 7, and its
    // rule at index 14 pushes the rule on the number of values from 5 to 6.
    const QStringList withLists = layoutSystemPrompt(true).split(u'\n');
    // An assertion, because the indexes below would run past the end of a shorter list.
    ASSERT_EQ(withLists.size(), 16);
    EXPECT_EQ(withLists[7], QStringLiteral("- \"liste\" : la phrase est une énumération et devient une liste à puces"));
    EXPECT_TRUE(withLists[14].startsWith(QStringLiteral("5. Mets \"liste\" sur une phrase \u2014 et seulement")));
    EXPECT_EQ(withLists[15], QStringLiteral("6. Le tableau contient exactement N valeurs."));

    // The range 1 to 4 leaves out sentence 0 and numbers the rest afresh from 1, so N is 3
    // although the document has four sentences. The tab inside "Trois quatre" reaches the model as
    // a single space.
    const LayoutDocument document = documentOf(QStringLiteral("Un  deux.\nTrois\tquatre. Cinq six. Sept huit."));
    EXPECT_EQ(layoutUserMessage(document, 1, 4),
              QStringLiteral("1. Trois quatre.\n2. Cinq six.\n3. Sept huit.\n\nRéponds avec exactement 3 valeurs."));
}

// Order is compared on OrderedJson itself, through its text and keys(), because a QJsonObject
// sorts its keys and would hide a change of order.
TEST(ModelLayoutTest, RequestBodyKeepsItsKeyOrder)
{
    const parlavox::core::OrderedJson schema = layoutReplySchema(3, true);
    EXPECT_EQ(schema.toJson(),
              QByteArray(R"({"type":"object","additionalProperties":false,"required":["paragraphes"],)"
                         R"("properties":{"paragraphes":{"type":"array","minItems":3,"maxItems":3,)"
                         R"("items":{"type":"string","enum":["suite","nouveau","liste"]}}}})"));
    // The closing brace is part of the expected text: it shows that the enum ends after "nouveau"
    // and does not offer "liste".
    EXPECT_TRUE(layoutReplySchema(2, false).toJson().contains(R"("enum":["suite","nouveau"]})"));

    const auto attempts = layoutAttempts();
    ASSERT_EQ(attempts.size(), 2u);
    const parlavox::core::OrderedJson first = chatRequestBody(schema, attempts[0], QStringLiteral("S"),
                                                              QStringLiteral("U"));
    // The first attempt carries no seed; the second adds it after the keys they share.
    EXPECT_EQ(first.keys(), (QStringList{"messages", "temperature", "cache_prompt", "response_format"}));
    const parlavox::core::OrderedJson second = chatRequestBody(schema, attempts[1], QStringLiteral("S"),
                                                               QStringLiteral("U"));
    EXPECT_EQ(second.keys(), (QStringList{"messages", "temperature", "cache_prompt", "response_format", "seed"}));

    // Parsing loses the key order, which has been checked by now, and makes the values easy to
    // reach.
    const QJsonObject body = QJsonDocument::fromJson(second.toJson()).object();
    EXPECT_EQ(body["messages"].toArray()[0].toObject(), (QJsonObject{{"role", "system"}, {"content", "S"}}));
    EXPECT_EQ(body["messages"].toArray()[1].toObject(), (QJsonObject{{"role", "user"}, {"content", "U"}}));
    EXPECT_DOUBLE_EQ(body["temperature"].toDouble(), 0.2);
    EXPECT_EQ(body["seed"].toInteger(), 20260829);
    EXPECT_EQ(body["cache_prompt"], QJsonValue(true));
    const QJsonObject format = body["response_format"].toObject();
    EXPECT_EQ(format["type"], QJsonValue("json_schema"));
    EXPECT_EQ(format["json_schema"].toObject()["name"], QJsonValue("mise_en_page"));
    EXPECT_EQ(format["json_schema"].toObject()["strict"], QJsonValue(true));
    EXPECT_EQ(QJsonDocument::fromJson(first.toJson()).object()["temperature"].toDouble(), 0.0);
}

// A nullopt means that no list could be read, which is different from a list holding unexpected
// words: the parser accepts 1, true and null as text and does not judge them. Case and surrounding
// spaces are normalised, so " Nouveau " comes back as "nouveau".
TEST(ModelLayoutTest, ReplyParsing)
{
    struct Case {
        const char* why;
        QString content;
        std::optional<QStringList> values;
    };
    const QStringList three{"nouveau", "suite", "liste"};
    const Case cases[] = {
        {"plain object", R"({"paragraphes":["nouveau","suite","liste"]})", three},
        {"fenced and marked json", "```json\n{\"paragraphes\": [\"nouveau\", \"suite\", \"liste\"]}\n```", three},
        {"prose around one object", "Voici : {\"paragraphes\":[\" Nouveau \",\"SUITE\",\"liste\"]} Bonne journée.",
         three},
        {"values of other types keep their text form", R"({"paragraphes":[1,true,null]})",
         QStringList{"1", "true", "null"}},
        {"no paragraphes list", R"({"paragraphs":["suite"]})", std::nullopt},
        {"not JSON", "nouveau, suite, liste", std::nullopt},
        {"empty", "   ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(parseLayoutReply(c.content), c.values);
    }
}

// A long dictation is split so that each later chunk starts with the last two sentences of the one
// before, given as context and not decided again.
TEST(ModelLayoutTest, ChunksRepeatTwoContextSentences)
{
    // 150 sentences of 52 characters: 3,000 estimated tokens, a 6144 context, a budget of 2400.
    QStringList sentences;
    // The number is padded to three digits to keep all sentences at 52 characters, which makes 52
    // / 2.6 = 20 estimated tokens each.
    for (int i = 0; i < 150; ++i)
        sentences << QStringLiteral("Phrase %1 du compte rendu, assez longue pour peser.").arg(i, 3, 10, QChar(u'0'));
    const LayoutDocument document = documentOf(sentences.join(u' '));
    ASSERT_EQ(document.sentences.size(), 150u);
    // The joined text has 150 * 52 characters plus 149 spaces, 7949 in all, and 7949 / 2.6 rounds
    // up to 3058 tokens.
    const int context = contextSizeFor(static_cast<int>(std::ceil(document.text.size() / 2.6)));
    EXPECT_EQ(context, 6144);
    const auto chunks = chunkSentences(document, context);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].contextStart, 0);
    EXPECT_EQ(chunks[0].start, 0);
    // contextStart reaches back two sentences, while start and end still meet without gap or
    // overlap, so each sentence is decided in exactly one chunk.
    EXPECT_EQ(chunks[1].contextStart, chunks[1].start - 2);
    EXPECT_EQ(chunks[0].end, chunks[1].start);
    EXPECT_EQ(chunks[1].end, 150);
    int firstChunkTokens = 0;
    // Adds up the estimate sentence by sentence, rounding each one up. At 20 tokens a sentence,
    // the budget of 2400 leaves room for 120 of the 150 sentences.
    for (int i = 0; i < chunks[0].end; ++i)
        firstChunkTokens += static_cast<int>(std::ceil(document.sentences[i].text.size() / 2.6));
    EXPECT_LE(firstChunkTokens, 2400);

    const LayoutDocument small = documentOf(QStringLiteral("Un. Deux. Trois."));
    // A text that fits gives one chunk over all three sentences, with no context before it.
    EXPECT_EQ(chunkSentences(small, 4096), (std::vector<LayoutChunk>{{0, 0, 3}}));
}

// Runs requestChunk against scripted replies. A case with decisions must succeed; one with nullopt
// must throw LlmServerError with the given text after two requests. When both attempts fail, the
// message describes the second: 503 followed by 500 is reported as 500.
TEST(ModelLayoutTest, ReplyTable)
{
    using R = StubHttpServer::Response;
    // Stands for patient text that a server might echo in its error. The failure message may give
    // the error type and the body size, but must not contain this.
    const QByteArray secret = "Le patient Martin Dupont";
    struct Case {
        const char* why;
        bool allowBullets;
        std::vector<R> responses;
        // One entry per sentence of the chunk; an inner nullopt marks a sentence the model left
        // undecided, while an outer nullopt means the request fails.
        std::optional<PartialDecisions> decisions;
        QString failure;
    };
    const QByteArray good = completion(R"({"paragraphes":["nouveau","suite","liste"]})");
    // Some first replies are usable except for one thing, to show that it is enough to refuse
    // them: a good body under status 500, and a complete layout whose finish reason is "length".
    // In the status case the expected size is the 46 characters of JSON around the message plus
    // the 24 of the message, 70 bytes.
    const Case cases[] = {
        {"three words", true, {{200, good}}, PartialDecisions{D::breaks, D::continues, D::bullets}, {}},
        {"liste without lists continues",
         false,
         {{200, good}},
         PartialDecisions{D::breaks, D::continues, D::continues},
         {}},
        {"fewer words: the rest is absent",
         true,
         {{200, completion(R"({"paragraphes":["nouveau"]})")}},
         PartialDecisions{D::breaks, std::nullopt, std::nullopt},
         {}},
        {"more words are ignored, unknown words are absent",
         true,
         {{200, completion(R"({"paragraphes":["suite","peut-être","nouveau","nouveau"]})")}},
         PartialDecisions{D::continues, std::nullopt, D::breaks},
         {}},
        {"fenced reply",
         true,
         {{200, completion("```json\n{\"paragraphes\":[\"nouveau\",\"nouveau\",\"suite\"]}\n```")}},
         PartialDecisions{D::breaks, D::breaks, D::continues},
         {}},
        {"unreadable first attempt, good second",
         true,
         {{200, completion("désolé")}, {200, good}},
         PartialDecisions{D::breaks, D::continues, D::bullets},
         {}},
        {"unreadable twice",
         true,
         {{200, completion("désolé")}, {200, completion("{}")}},
         std::nullopt,
         "the model did not return a readable layout"},
        {"context overflow",
         true,
         {{500, good}, {400, R"({"error":{"message":"the request exceeds the available context size"}})"}},
         std::nullopt,
         "The request does not fit the server context."},
        {"status other than 200",
         true,
         {{503, "busy"}, {500, R"({"error":{"type":"server_error","message":")" + secret + "\"}}"}},
         std::nullopt,
         "LLM server replied 500: server_error (" + QString::number(46 + secret.size()) + " bytes)"},
        {"a reply cut at its length limit",
         true,
         {{200, completion(R"({"paragraphes":["nouveau","suite","liste"]})", "length")},
          {200, completion("{\"par", "length")}},
         std::nullopt,
         "The model's reply was cut off at its length limit."},
        {"no choices",
         true,
         {{200, R"({"choices":[]})"}, {200, R"({"id":1})"}},
         std::nullopt,
         "The LLM server returned no completion."},
        {"not a JSON object",
         true,
         {{200, "[1]"}, {200, "oops"}},
         std::nullopt,
         "The LLM server replied with something other than a JSON object."},
    };
    const LayoutDocument document = documentOf(QStringLiteral("Un deux. Trois quatre. Cinq six."));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new stub for each case, so that neither unused responses nor recorded bodies carry
        // over. A case that queues one response also shows that one request was enough, since a
        // further one would get a 404.
        StubHttpServer stub;
        stub.responses.assign(c.responses.begin(), c.responses.end());
        try {
            const PartialDecisions decisions = parlavox::testing::await(
                requestChunk(viaStub(stub), document, {0, 0, 3}, c.allowBullets));
            // Reached when requestChunk returned normally, so a case that expects a failure stops
            // here.
            ASSERT_TRUE(c.decisions);
            EXPECT_EQ(decisions, *c.decisions);
        } catch (const LlmServerError& e) {
            EXPECT_FALSE(c.decisions);
            EXPECT_EQ(e.message(), c.failure);
            EXPECT_FALSE(e.message().contains(QString::fromUtf8(secret)));
            // Both attempts were made before the failure was passed on, including for errors that
            // came with an HTTP status.
            EXPECT_EQ(stub.bodies.size(), 2u);
        }
    }
}

// The retry changes the sampling and leaves the question alone: the messages are identical, while
// temperature goes from 0.0 to 0.2 and a fixed seed is added.
TEST(ModelLayoutTest, SecondAttemptAsksWithTemperatureAndSeed)
{
    StubHttpServer stub;
    // "rien" arrives in a valid completion but is not JSON, so it is the layout parser that
    // triggers the second attempt.
    stub.responses = {{200, completion("rien")}, {200, completion(R"({"paragraphes":["nouveau","suite","suite"]})")}};
    const LayoutDocument document = documentOf(QStringLiteral("Un deux. Trois quatre. Cinq six."));
    parlavox::testing::await(requestChunk(viaStub(stub), document, {0, 0, 3}, false));
    ASSERT_EQ(stub.bodies.size(), 2u);
    const QJsonObject first = QJsonDocument::fromJson(stub.bodies[0]).object();
    const QJsonObject second = QJsonDocument::fromJson(stub.bodies[1]).object();
    EXPECT_EQ(first["temperature"].toDouble(), 0.0);
    EXPECT_FALSE(first.contains("seed"));
    EXPECT_DOUBLE_EQ(second["temperature"].toDouble(), 0.2);
    EXPECT_EQ(second["seed"].toInteger(), 20260829);
    EXPECT_EQ(first["messages"], second["messages"]);
}

TEST(ModelLayoutTest, ServerThatNeverAnswersTimesOut)
{
    StubHttpServer stub;
    // Two silent responses, so that a second attempt would also wait. With one, it would get the
    // stub's 404 and end in a different error.
    stub.responses = {{200, {}, true}, {200, {}, true}};
    const LayoutDocument document = documentOf(QStringLiteral("Un deux. Trois quatre. Cinq six."));
    try {
        parlavox::testing::await(
            requestChunk(viaStub(stub, std::chrono::milliseconds(200)), document, {0, 0, 3}, false));
        FAIL() << "no failure";
    } catch (const LlmTimeoutError& e) { // a time-out, not any server failure
        // The wording is fixed and does not follow the timeout passed in, which is 200 ms here.
        EXPECT_EQ(e.message(), QStringLiteral("The LLM server did not answer within 5 minutes."));
    }
}

TEST(ModelLayoutTest, RequestsBypassTheEnvironmentProxy)
{
    // A proxy that accepts nothing: a request through it would fail.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
    StubHttpServer stub;
    stub.responses = {{200, completion(R"({"paragraphes":["nouveau","suite","suite"]})")}};
    const LayoutDocument document = documentOf(QStringLiteral("Un deux. Trois quatre. Cinq six."));
    // Getting decisions at all is the proof: through the proxy the request could not have reached
    // the stub.
    const auto decisions = parlavox::testing::await(requestChunk(viaStub(stub), document, {0, 0, 3}, false));
    // The application proxy belongs to the whole process, so it is put back for the tests that run
    // after this one.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    EXPECT_EQ(decisions, (PartialDecisions{D::breaks, D::continues, D::continues}));
}

// When the model fails, layOutWithCompletion does not throw: it returns the local cue-word layout
// together with the reason. When the model answers, its decisions set the paragraphs.
TEST(ModelLayoutTest, FallsBackToCueWordsOnTheSameSentences)
{
    const QString text = QStringLiteral(
        "Patient vu ce jour. Il va bien. Au total, rien de grave. Je revois dans un mois.");
    StubHttpServer stub;
    // The text fits in one chunk, so these two responses are its two attempts. The one-byte bodies
    // hold no error type, and the reason then gives just their size.
    stub.responses = {{500, "a"}, {500, "b"}};
    const FormattingOutcome fallback = parlavox::testing::await(layOutWithCompletion(viaStub(stub), 4096, text, true));
    EXPECT_EQ(fallback.kind, FormattingOutcomeKind::deterministic);
    EXPECT_EQ(fallback.reason, QStringLiteral("LLM server replied 500: a body of 1 bytes"));
    // The fallback has to give the same text as calling layOutLocally directly with the same list
    // setting.
    EXPECT_EQ(fallback.text, layOutLocally(text, true).text);

    StubHttpServer good;
    // Four values for four sentences; "nouveau" at the first and third gives two paragraphs of two
    // sentences, joined by a blank line.
    good.responses = {{200, completion(R"({"paragraphes":["nouveau","suite","nouveau","suite"]})")}};
    const FormattingOutcome model = parlavox::testing::await(layOutWithCompletion(viaStub(good), 4096, text, true));
    EXPECT_EQ(model.kind, FormattingOutcomeKind::model);
    EXPECT_EQ(model.text,
              QStringLiteral("Patient vu ce jour. Il va bien.\n\nAu total, rien de grave. Je revois dans un mois."));
    EXPECT_EQ(model.paragraphCount, 2);

    // Guard outcomes make no request.
    StubHttpServer unused;
    // Two sentences are too few to lay out, so the outcome is decided before the completion
    // function is called and the stub records nothing.
    const FormattingOutcome two = parlavox::testing::await(
        layOutWithCompletion(viaStub(unused), 4096, QStringLiteral("Un. Deux."), true));
    EXPECT_EQ(two.kind, FormattingOutcomeKind::noBoundaries);
    EXPECT_TRUE(unused.bodies.empty());
}
