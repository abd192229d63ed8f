# The pinned native dependencies built by scripts/deps.sh into a cache outside the work tree.
if(NOT PARLAVOX_DEPS_DIR)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/deps.sh --print
    OUTPUT_VARIABLE _deps_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(PARLAVOX_DEPS_DIR ${_deps_dir} CACHE PATH "Cache of the pinned native dependencies")
endif()

set(PARLAVOX_SQLITE_DIR ${PARLAVOX_DEPS_DIR}/sqlite3mc-2.4.0)
set(PARLAVOX_WHISPER_DIR ${PARLAVOX_DEPS_DIR}/whisper-1.9.1-cpu-variants)
set(PARLAVOX_LLAMA_DIR ${PARLAVOX_DEPS_DIR}/llama-80fb11a-cpu-variants)
set(PARLAVOX_SHERPA_DIR ${PARLAVOX_DEPS_DIR}/sherpa-onnx-1.13.4)
set(PARLAVOX_FONTS_DIR ${PARLAVOX_DEPS_DIR}/geist-1.7.2)

foreach(_f ${PARLAVOX_SQLITE_DIR}/lib/libsqlite3mc.a ${PARLAVOX_WHISPER_DIR}/lib/libwhisper.so
    ${PARLAVOX_LLAMA_DIR}/bin/llama-server ${PARLAVOX_SHERPA_DIR}/lib/libsherpa-onnx-c-api.so)
  if(NOT EXISTS ${_f})
    message(FATAL_ERROR "Missing ${_f}: run scripts/deps.sh first")
  endif()
endforeach()

# SQLite3 Multiple Ciphers, linked statically into the App.
add_library(sqlite3mc STATIC IMPORTED GLOBAL)
set_target_properties(sqlite3mc PROPERTIES
  IMPORTED_LOCATION ${PARLAVOX_SQLITE_DIR}/lib/libsqlite3mc.a
  INTERFACE_INCLUDE_DIRECTORIES ${PARLAVOX_SQLITE_DIR}/include
  INTERFACE_LINK_LIBRARIES "Threads::Threads;m;dl")
find_package(Threads REQUIRED)

# whisper.cpp: headers only at build time; the library is opened at run time.
add_library(whisper_headers INTERFACE IMPORTED GLOBAL)
set_target_properties(whisper_headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${PARLAVOX_WHISPER_DIR}/include)

# Place the run-time pieces next to the executables: whisper.cpp's libraries with one build of
# ggml's CPU back-end per processor level (ggml loads the best at run time from that folder).
# llama-server has a ggml of its own: it lives in a folder of its own with its libraries and
# back-ends, behind a link next to the executables.
file(MAKE_DIRECTORY ${PARLAVOX_BIN_DIR})
file(GLOB _stale_cpu_backend ${PARLAVOX_BIN_DIR}/libggml-cpu.so*)
file(GLOB _whisper_libs ${PARLAVOX_WHISPER_DIR}/lib/*.so*)
file(GLOB _sherpa_libs ${PARLAVOX_SHERPA_DIR}/lib/*.so*)
file(GLOB _llama_files ${PARLAVOX_LLAMA_DIR}/bin/*)
file(GLOB _fonts ${PARLAVOX_FONTS_DIR}/*.ttf)
if(_stale_cpu_backend)
  file(REMOVE ${_stale_cpu_backend})
endif()
file(COPY ${_whisper_libs} ${_sherpa_libs} DESTINATION ${PARLAVOX_BIN_DIR} FOLLOW_SYMLINK_CHAIN)
file(REMOVE_RECURSE ${PARLAVOX_BIN_DIR}/llama)
file(COPY ${_llama_files} DESTINATION ${PARLAVOX_BIN_DIR}/llama FOLLOW_SYMLINK_CHAIN)
file(REMOVE ${PARLAVOX_BIN_DIR}/llama-server)
file(CREATE_LINK llama/llama-server ${PARLAVOX_BIN_DIR}/llama-server SYMBOLIC)
set(PARLAVOX_FONT_FILES ${_fonts})
set(PARLAVOX_GGUF_PY_DIR ${PARLAVOX_LLAMA_DIR}/gguf-py)
