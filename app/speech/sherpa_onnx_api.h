/*
 * Describes the memory layout and function signatures needed to call a C speech library. A caller
 * fills one OfflineRecognizerConfig, which nests the settings of all the model families, and
 * creates a recogniser from it. Streams are created from that recogniser, given samples, decoded
 * and read out as JSON. Recogniser, stream and JSON text each have their own destroy function
 * type. Field order, types and padding are the contract here, so a changed struct must still match
 * the library byte for byte.
 */
#pragma once

// Our declarations of the part of the sherpa-onnx 1.13.4 C API used for offline recognition.
// The package ships no header: the layout below is that of the pinned library on x86-64
// Linux (every nested config by value, in declaration order), checked at compile time by
// size and offsets and at run time by the library's version text.

#include <cstddef>
#include <cstdint>

namespace parlavox::speech::sherpa {

// Belongs to the layout below: change it only together with the structs and the asserted numbers.
inline constexpr const char* kPinnedVersion = "1.13.4";

// Two four-byte fields without padding, which is why model_config starts at offset 8.
struct FeatureConfig {
    int32_t sample_rate;
    int32_t feature_dim;
};

struct TransducerModelConfig {
    const char* encoder;
    const char* decoder;
    const char* joiner;
};

// One type can serve many families because each of them is a single pointer in memory.
struct SingleModelConfig { // paraformer, nemo_ctc, tdnn, dolphin, zipformer_ctc, wenet_ctc, ...
    const char* model;
};

// Four pointers and three integers take 44 bytes, padded to 48 so that the next pointer stays
// aligned.
struct WhisperModelConfig {
    const char* encoder;
    const char* decoder;
    const char* language;
    const char* task;
    int32_t tail_paddings;
    int32_t enable_token_timestamps;
    int32_t enable_segment_timestamps;
};

struct SenseVoiceModelConfig {
    const char* model;
    const char* language;
    int32_t use_itn;
};

struct MoonshineModelConfig {
    const char* preprocessor;
    const char* encoder;
    const char* uncached_decoder;
    const char* cached_decoder;
    const char* merged_decoder;
};

struct FireRedAsrModelConfig {
    const char* encoder;
    const char* decoder;
};

struct CanaryModelConfig {
    const char* encoder;
    const char* decoder;
    const char* src_lang;
    const char* tgt_lang;
    int32_t use_pnc;
};

// itn stands between two pointers, so four bytes of padding follow it and hotwords lies at offset
// 80, not 76.
struct FunAsrNanoModelConfig {
    const char* encoder_adaptor;
    const char* llm;
    const char* embedding;
    const char* tokenizer;
    const char* system_prompt;
    const char* user_prompt;
    int32_t max_new_tokens;
    float temperature;
    float top_p;
    int32_t seed;
    const char* language;
    int32_t itn;
    const char* hotwords;
};

// The five four-byte fields end at offset 52, and padding moves hotwords to 56.
struct Qwen3AsrModelConfig {
    const char* conv_frontend;
    const char* encoder;
    const char* decoder;
    const char* tokenizer;
    int32_t max_total_len;
    int32_t max_new_tokens;
    float temperature;
    float top_p;
    int32_t seed;
    const char* hotwords;
};

struct CohereTranscribeModelConfig {
    const char* encoder;
    const char* decoder;
    const char* language;
    int32_t use_punct;
    int32_t use_itn;
};

// Inserting, removing or resizing a field shifts those behind it, and the library would then read
// the wrong pointers. Add new families only where the library's own struct has them.
struct OfflineModelConfig {
    TransducerModelConfig transducer;
    SingleModelConfig paraformer;
    SingleModelConfig nemo_ctc;
    WhisperModelConfig whisper;
    SingleModelConfig tdnn;
    const char* tokens;
    int32_t num_threads;
    int32_t debug;
    const char* provider;
    const char* model_type;
    const char* modeling_unit;
    const char* bpe_vocab;
    const char* telespeech_ctc;
    SenseVoiceModelConfig sense_voice;
    MoonshineModelConfig moonshine;
    FireRedAsrModelConfig fire_red_asr;
    SingleModelConfig dolphin;
    SingleModelConfig zipformer_ctc;
    CanaryModelConfig canary;
    SingleModelConfig wenet_ctc;
    SingleModelConfig omnilingual;
    SingleModelConfig medasr;
    FunAsrNanoModelConfig funasr_nano;
    SingleModelConfig fire_red_asr_ctc;
    Qwen3AsrModelConfig qwen3_asr;
    CohereTranscribeModelConfig cohere_transcribe;
};

struct OfflineLmConfig {
    const char* model;
    float scale;
};

struct HomophoneReplacerConfig {
    const char* dict_dir;
    const char* lexicon;
    const char* rule_fsts;
};

// max_active_paths, hotwords_score and blank_penalty are each followed by four bytes of padding,
// because a pointer comes next.
struct OfflineRecognizerConfig {
    FeatureConfig feat_config;
    OfflineModelConfig model_config;
    OfflineLmConfig lm_config;
    const char* decoding_method;
    int32_t max_active_paths;
    const char* hotwords_file;
    float hotwords_score;
    const char* rule_fsts;
    const char* rule_fars;
    float blank_penalty;
    HomophoneReplacerConfig hr;
};

// The sizes reveal an added or dropped pointer, but not two fields of equal size that changed
// places. The offsets below pin only some positions, so order still needs care.
static_assert(sizeof(OfflineRecognizerConfig) == 608, "SherpaOnnxOfflineRecognizerConfig is 608 bytes in 1.13.4");
static_assert(sizeof(OfflineModelConfig) == 504, "SherpaOnnxOfflineModelConfig is 504 bytes in 1.13.4");
static_assert(offsetof(OfflineRecognizerConfig, model_config) == 8);
// Counted from the start of the outer struct: 8 for the features plus 96 for the five model
// structs before tokens.
static_assert(offsetof(OfflineRecognizerConfig, model_config) + offsetof(OfflineModelConfig, tokens) == 104);
static_assert(offsetof(OfflineRecognizerConfig, model_config) + offsetof(OfflineModelConfig, num_threads) == 112);
static_assert(offsetof(OfflineRecognizerConfig, model_config) + offsetof(OfflineModelConfig, provider) == 120);
static_assert(offsetof(OfflineRecognizerConfig, model_config) + offsetof(OfflineModelConfig, model_type) == 128);
// 8 + 504 = 512; the 16 bytes of lm_config then put decoding_method at 528.
static_assert(offsetof(OfflineRecognizerConfig, lm_config) == 512);
static_assert(offsetof(OfflineRecognizerConfig, decoding_method) == 528);
// hr holds three pointers, so it ends at 584 + 24 = 608, the full size with no padding after it.
static_assert(offsetof(OfflineRecognizerConfig, hr) == 584);

// Declared without a body, so callers can pass pointers around but cannot create, copy or look
// into the objects themselves.
struct OfflineRecognizer; // opaque
struct OfflineStream;     // opaque

using GetVersionStrFn = const char* (*)();
using CreateOfflineRecognizerFn = const OfflineRecognizer* (*)(const OfflineRecognizerConfig*);
using DestroyOfflineRecognizerFn = void (*)(const OfflineRecognizer*);
using CreateOfflineStreamFn = const OfflineStream* (*)(const OfflineRecognizer*);
using DestroyOfflineStreamFn = void (*)(const OfflineStream*);
using AcceptWaveformOfflineFn = void (*)(const OfflineStream*, int32_t, const float*, int32_t);
using DecodeOfflineStreamFn = void (*)(const OfflineRecognizer*, const OfflineStream*);
using GetOfflineStreamResultAsJsonFn = const char* (*)(const OfflineStream*);
using DestroyOfflineStreamResultJsonFn = void (*)(const char*);

} // namespace parlavox::speech::sherpa
