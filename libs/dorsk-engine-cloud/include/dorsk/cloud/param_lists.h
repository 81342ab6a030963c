/*
 * Declares the functions that build the option descriptions for realtime sessions, noise
 * reduction, transcription and text generation, along with the default transcription instructions.
 * Each function returns its list by value, so a caller may change or extend it freely.
 */
#pragma once

#include "dorsk/cloud/params.h"
#include "dorsk/models/cloud_catalog.h"

// The options that each engine and language-model feature offers.

namespace dorsk::cloud {

// The pieces join into one string without separators, so each has to bring its own space or line
// break. The closing hint on translating is part of the value too.
inline constexpr std::string_view kDefaultTranscriptionInstructions =
    "You are a real-time transcription engine. Transcribe the user's speech into text, "
    "verbatim.\n\n"
    "Rules:\n"
    "- Output ONLY the transcript — no commentary, labels, prefixes, or quotation marks.\n"
    "- NEVER respond conversationally and NEVER answer questions; transcribe the question itself.\n"
    "- Keep the speaker's exact words and original language; do not paraphrase, summarise, or "
    "translate.\n"
    "- If audio is unclear, transcribe what you can make out; do not invent content.\n\n"
    "To translate instead, replace these instructions, e.g. \"Translate the speech to English. "
    "Output only the translation, nothing else.\"";

ParamSpecs realtime_provider_params(models::RealtimeProtocol protocol, std::string_view model);
ParamSpecs realtime_assist_params();
ParamSpecs noise_reduction_param();
/// The speech endpoint takes temperatures up to 1, a language model up to 2.
ParamSpecs transcription_temperature_param(models::CloudProtocol protocol);
ParamSpecs llm_generation_params();

}  // namespace dorsk::cloud
