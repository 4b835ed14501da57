#pragma once
// The entry of a reader module (see reader_module.h), for its one source
// file that defines it:
//
//   ZURN_READER_MODULE({"mail", ReadMail}, {"mbox", ReadMbox})
//
// and the program's help the module's readers may use (Host()).

#include "engine/containers/reader_module.h"

namespace zurn::containers::module {

// Set by the entry before any reader of the module runs.
inline const ReaderHost* g_host = nullptr;
inline const ReaderHost& Host() { return *g_host; }

}  // namespace zurn::containers::module

#define ZURN_READER_MODULE(...)                                                                          \
  extern "C" __attribute__((visibility("default"))) const zurn::containers::ModuleReaders*             \
  zurn_reader_module(int interfaceVersion, const zurn::containers::ReaderHost* host) {                   \
    static const zurn::containers::ModuleReader readers[] = {__VA_ARGS__};                              \
    static const zurn::containers::ModuleReaders all{readers, sizeof readers / sizeof readers[0]};       \
    if (interfaceVersion != zurn::containers::kReaderModuleInterface || host == nullptr) return nullptr; \
    zurn::containers::module::g_host = host;                                                            \
    return &all;                                                                                        \
  }
