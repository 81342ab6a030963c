/*
 * Gives FFmpeg's C handles unique_ptr owners and turns its error codes into text for messages.
 */
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <array>
#include <memory>
#include <string>

namespace dorsk::audio {

/// FFmpeg's functions free a handle through its address.
template <class T, void (*Free)(T**)>
struct FreeThroughAddress {
  // Free nulls only this local copy of the pointer, which is enough because the unique_ptr gives
  // up its own.
  void operator()(T* handle) const { Free(&handle); }
};

template <class T, void (*Free)(T**)>
using AvHandle = std::unique_ptr<T, FreeThroughAddress<T, Free>>;

inline std::string av_error_text(int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());
  return text.data();
}

}  // namespace dorsk::audio
