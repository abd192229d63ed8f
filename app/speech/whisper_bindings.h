#pragma once

#include "app/speech/shared_library.h"

#include <QString>

#include <ggml-backend.h>
#include <whisper.h>

#include <utility>

namespace parlavox::speech {

// A function of an open library, resolved by name on its first call.
template<typename Function>
class LazyFunction {
public:
    LazyFunction(void* library, const char* name) : library_(library), name_(name) {}

    template<typename... Args>
    auto operator()(Args&&... args) const
    {
        if (!function_) function_ = resolveFunction<Function>(library_, name_);
        return function_(std::forward<Args>(args)...);
    }

private:
    void* library_;
    const char* name_;
    mutable Function function_ = nullptr;
};

#define PARLAVOX_LAZY(name)                                                                                            \
    LazyFunction<decltype(&::name)> name                                                                               \
    {                                                                                                                  \
        library_, #name                                                                                                \
    }

// The whisper.cpp functions the engine calls. One object per opening (per worker); the
// layout check has passed when open() returns.
class WhisperBindings {
public:
    static WhisperBindings open(const QString& path);

    // ggml device functions only: no layout check (used by the device probe).
    explicit WhisperBindings(void* library) : library_(library) {}

    void* library_;
    PARLAVOX_LAZY(whisper_context_default_params_by_ref);
    PARLAVOX_LAZY(whisper_free_context_params);
    PARLAVOX_LAZY(whisper_init_from_file_with_params_no_state);
    PARLAVOX_LAZY(whisper_free);
    PARLAVOX_LAZY(whisper_full_default_params_by_ref);
    PARLAVOX_LAZY(whisper_free_params);
    PARLAVOX_LAZY(whisper_init_state);
    PARLAVOX_LAZY(whisper_free_state);
    PARLAVOX_LAZY(whisper_full_with_state);
    PARLAVOX_LAZY(whisper_full_n_segments_from_state);
    PARLAVOX_LAZY(whisper_full_get_segment_text_from_state);
    PARLAVOX_LAZY(whisper_full_get_segment_t0_from_state);
    PARLAVOX_LAZY(whisper_full_get_segment_t1_from_state);
    PARLAVOX_LAZY(whisper_full_n_tokens_from_state);
    PARLAVOX_LAZY(whisper_full_get_token_id_from_state);
    PARLAVOX_LAZY(whisper_full_get_token_text_from_state);
    PARLAVOX_LAZY(whisper_full_get_token_p_from_state);
    PARLAVOX_LAZY(whisper_token_eot);
    PARLAVOX_LAZY(whisper_model_n_audio_ctx);
    PARLAVOX_LAZY(whisper_model_n_audio_state);
    PARLAVOX_LAZY(whisper_model_n_text_ctx);
    PARLAVOX_LAZY(whisper_model_n_text_state);
    PARLAVOX_LAZY(whisper_model_n_text_layer);
    PARLAVOX_LAZY(ggml_backend_load_all_from_path);
    PARLAVOX_LAZY(ggml_backend_dev_by_type);
    PARLAVOX_LAZY(ggml_backend_dev_backend_reg);
    PARLAVOX_LAZY(ggml_backend_reg_get_proc_address);
    PARLAVOX_LAZY(ggml_backend_dev_count);
    PARLAVOX_LAZY(ggml_backend_dev_get);
    PARLAVOX_LAZY(ggml_backend_dev_name);
    PARLAVOX_LAZY(ggml_backend_dev_description);
    PARLAVOX_LAZY(ggml_backend_dev_type);
};

#undef PARLAVOX_LAZY

// Compares the library's beam-search defaults with those of the version we were built
// against; throws WhisperAbiMismatchError at the first difference.
void checkWhisperAbi(const WhisperBindings& bindings);
// The comparison itself, on a parameter record (testable without a drifted library).
void checkWhisperDefaults(const whisper_full_params& defaults);

// Decimal text of a floating-point value with at least one digit after the point.
QString decimalText(double value);

} // namespace parlavox::speech
